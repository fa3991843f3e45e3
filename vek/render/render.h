// The context in which an effect is played: what every element reads during the frame cycle,
// and the cycle itself.
#pragma once

#include "vek/api.h"
#include "vek/scene/time.h"
#include "vek/scene/types.h"

namespace vekutil {
class image;
}

namespace vek {

class effect;
class host;
class plugin;

// Owns the effect being shown (embedded, its render link pointing here) and the engine
// plug-in element that draws it; knows the host, the frame size, the destination image and
// the clock. The cycle is beginsequence once, then per frame beginframe, renderframe and
// endframe, and finally endsequence; before each beginframe the caller sets the clock's
// position (setcurrent), or a percent followed by calctimefrompercent.
//
// Flags: bit value 1 chooses the engine from the configuration value "Prev_Engine" instead of
// "Rend_Engine"; bit value 2 lets media elements read their source only when they must. The
// other bits are the callers' and the engines'.
//
// An effect counts as loaded when its name is not empty; every step of the cycle that
// involves the effect or the engine does nothing without one. Holds and reverse come from the
// effect's options element.
class VEK_API render {
  public:
    render();
    // Copies every field but the engine (this render keeps its own, none for a new copy); the
    // effect is assigned from the other's. Assignment to itself does nothing.
    render(render const& other);
    render& operator=(render const& other);
    // Ends a running sequence, destroys the engine and the effect.
    ~render();

    void setflags(unsigned long flags);
    unsigned long getflags() const;
    // Sets the bits when on, clears them otherwise.
    void changeflags(unsigned long bits, bool on);
    // Frame size in pixels.
    void setwidth(unsigned long width);
    unsigned long getwidth() const;
    void setheight(unsigned long height);
    unsigned long getheight() const;
    // Destination image of renderframe; not owned.
    void setdest(vekutil::image* dest);
    vekutil::image* getdest() const;
    // The sequence clock; position is the current frame position in ticks.
    void settime(time const& t);
    // The clock itself; callers may change it in place.
    time& gettime();
    void setcurrent(long position);
    long getcurrent() const;
    // Device-context and window handles handed through to engines.
    void sethdc(unsigned long hdc);
    unsigned long gethdc() const;
    void sethwnd(unsigned long hwnd);
    unsigned long gethwnd() const;
    // Not owned.
    void sethost(host* h);
    host* gethost() const;
    // Background colour handed to engines.
    void setback(color const& back);
    // The colour itself.
    color& getback();
    // Frame aspect (width to height) from which cameras compute their frustum; 0.0 at first
    // and 1.33333 (the float 0x3FAAAA8F) after every calculate, whatever was set.
    float getaspect() const;
    void setaspect(float aspect);
    // Evaluation position of the current frame within the effect, 0.0 to 1.0.
    float getpercent() const;
    void setpercent(float percent);
    // The owned effect, never null; callers read effect files into it.
    effect* geteffect();
    // The current engine, or null. The engine is chosen only by beginsequence.
    plugin* getengine() const;

    // Percent from the clock: position / length, less the start hold, stretched over the
    // unheld part (when the holds total below 1.0), clamped to 0.0 to 1.0, reversed when the
    // options say so; then the aspect becomes 1.33333.
    void calculate();
    // The clock's position from percent, the inverse of calculate (truncated toward zero).
    void calctimefrompercent();

    // Each returns true.
    // Ends a running sequence, then with a loaded effect: chooses the engine through the
    // host (kept when the configuration value is empty or names the present engine; none when
    // the catalogue lacks it), calculate, the effect's beginsequence, the engine's.
    bool beginsequence();
    // Begins the sequence when none runs; then calculate, the effect's beginframe, the
    // engine's.
    bool beginframe();
    // The engine's render; without an effect or an engine, the product logo is copied into
    // the destination image (the 128 x 128 logo for square frames, else the 160 x 120 one).
    bool renderframe();
    // The engine's endframe, then the effect's.
    bool endframe();
    // Only in a running sequence with a loaded effect: the engine's endsequence, then the
    // effect's.
    bool endsequence();

  private:
    struct record;
    record* m;
};

} // namespace vek
