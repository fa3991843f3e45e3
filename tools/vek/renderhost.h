// The vek command's host: its configuration key and the two clips of a transition.
#pragma once

#include <cstdint>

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
// (type 18, top row first). The product folder must be registered as "prodpath" before a
// host is made: the catalogues are read or built from it.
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

    // Takes the pictures of both clips, scaled to width x height (stretched when the aspect
    // differs).
    void setclips(vekutil::image const& a, vekutil::image const& b, std::uint32_t width,
                  std::uint32_t height);

    // Fills image with a copy of clip 1 or 2 that the image owns; false, the image emptied,
    // for any other track.
    bool getframe(unsigned long track, vekutil::image* image) override;
    // Leaves the copy to the media element, which frees it when its sequence ends; the next
    // getframe replaces it.
    bool endframe(unsigned long track, vekutil::image* image) override;
    // "vek".
    vekutil::text gethostid() override;

  private:
    struct record;
    record* m;
};

} // namespace vektool
