// The vek command's host: its configuration key and the two clips of a transition.
#pragma once

#include <cstdint>
#include <string>

#include "tools/vek/clipfeed.h"
#include "vek/render/host.h"
#include "vek/util/image.h"
#include "vek/util/text.h"

namespace vektool {

// Where the command keeps its configuration: HKEY_CURRENT_USER, this key.
inline constexpr unsigned short configurationroot = 2;
inline constexpr char const configurationkey[] = "Software\\vek";
// The engine written into "Rend_Engine" and "Prev_Engine" when the key has none.
inline constexpr char const defaultengine[] = "Soft Engine";

// Host video tracks 1 and 2 are clips A and B, delivered at the frame size as BGRA pictures
// (type 18, top row first) that refer to the pictures of their feeds without copying them. The
// product folder must be registered as "prodpath" before a host is made: the catalogues are read or
// built from it.
class renderhost : public vek::host {
  public:
    renderhost();
    ~renderhost() override;

    // Opens the configuration key, making it when missing, and writes the default engine into
    // each of "Rend_Engine" and "Prev_Engine" that has no value; values already there stay.
    // False when the key can be neither opened nor made.
    bool openconfiguration();
    // The engine the configuration names for final renders; empty when none is named.
    vekutil::text renderengine();

    // Takes the feeds of clips A and B, which stay the caller's. The render's clock position
    // p shows frame firsta + p / scale of feed A and firstb + p / scale of feed B.
    void setclips(clipfeed* a, clipfeed* b, unsigned long firsta = 0, unsigned long firstb = 0);
    // Takes copies of two still pictures as clips A and B, scaled to width x height (stretched
    // when the aspect differs), for hosts that have no feeds.
    void setclips(vekutil::image const& a, vekutil::image const& b, std::uint32_t width,
                  std::uint32_t height);
    // Lets the feeds reuse every picture handed out.
    void releaseclips();
    // Why a clip's picture could not be had, naming the clip; empty while all went well.
    std::string const& failure() const;

    // Points image at the feed's picture of track 1 or 2 for the current frame; false, the
    // image emptied, for any other track or a picture that cannot be had. The picture of the
    // frame before is released.
    bool getframe(unsigned long track, vekutil::image* image) override;
    // The picture stays the feed's until a later frame's getframe.
    bool endframe(unsigned long track, vekutil::image* image) override;
    // "vek".
    vekutil::text gethostid() override;

  private:
    struct record;
    record* m;
};

} // namespace vektool
