// The software engine plug-in element: draws each frame of the render's effect into the
// render's destination picture.
#pragma once

#include <memory>

#include "vek/render/plugin.h"

namespace softengine {

// What the module reports for its one plug-in.
inline constexpr char const enginename[] = "Soft Engine";
inline constexpr char const enginedesc[] = "Draws the effect's scene in software";
inline constexpr unsigned short enginetype = 1;

// The engine answers the element channels and stores nothing. Its frame cycle returns true;
// render returns false when there is no destination picture to draw into.
class engine : public vek::plugin {
  public:
    engine(unsigned short name, float start, float end, unsigned short modify,
           unsigned short parent);
    engine(engine const& other);
    engine& operator=(engine const&) = delete;
    ~engine() override;

    vek::element* clone() override;
    void set(unsigned short channel, unsigned long index, float* values) override;
    void set(unsigned short channel, float* values) override;
    void get(unsigned short channel, unsigned long index, float* values) override;
    void get(unsigned short channel, float* values) override;

    bool beginsequence(vek::render* r) override;
    bool beginframe(vek::render* r) override;
    bool endframe(vek::render* r) override;
    bool endsequence(vek::render* r) override;

    vekutil::text const& getplugname() const override;
    vekutil::text const& getdesc() const override;
    unsigned short getplugtype() const override;
    vekutil::text const& getplugtext() const override;

    // Draws the frame; see the module's README for what is drawn and how.
    bool render(vek::render* r) override;

    // The settings panel: `positionid` is the id of the control of `dlg` that the panel is
    // placed over. The settings live in the configuration key of the render's host.
    bool addcontrols(vek::render* r, vekgui::dialog* dlg, unsigned long positionid) override;
    bool delcontrols(vek::render* r, vekgui::dialog* dlg) override;

  private:
    struct record;
    std::unique_ptr<record> p;
};

} // namespace softengine
