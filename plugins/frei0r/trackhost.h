// The host of one frei0r transition instance: its tracks 1 and 2 are the instance's two input
// frames, and its configuration key chooses the soft engine with the instance's settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vek/render/host.h"
#include "vek/util/image.h"

namespace vekfrei0r {

// Where the engine settings of frei0r instances are kept: HKEY_CURRENT_USER, one key below
// this one for each combination of quality and antialiasing, whose values depend on nothing
// but the key's name. Instances that share settings share a key and write the same values,
// so that none disturbs another.
inline constexpr unsigned short configurationroot = 2;
inline constexpr char const configurationkey[] = "Software\\vek\\frei0r";
inline constexpr char const enginename[] = "Soft Engine";

// The picture record of a frame of width x height as frei0r hosts give them, four bytes a
// pixel (blue, green, red, alpha), top row first, without pixels: callers point `buffer` at
// the host's frame.
vekutil::image frameview(std::uint32_t width, std::uint32_t height);

// The product folder must be registered as "prodpath" before a host is made.
class trackhost : public vek::host {
  public:
    // Frames of width x height, four bytes a pixel (blue, green, red, alpha), top row first.
    trackhost(std::uint32_t width, std::uint32_t height);
    ~trackhost() override;

    // Opens (making it when missing) the key for the soft engine with this quality (0 to 2)
    // and antialiasing (0 to 4). False, with problem saying why, when the store refuses; a key
    // refused before is not asked for again and gives false with problem left as it is.
    bool configure(long quality, long antialias, std::string& problem);

    // The frames that tracks 1 and 2 show until the next call. They are read, never written:
    // with copyframes set the tracks show copies of them, for effects that write into their
    // pictures (media that crop, which clears the alpha of the margins).
    void settracks(std::uint32_t const* one, std::uint32_t const* two);
    void copyframes(bool copy);

    // Points image at track 1 or 2 without copying; false, the image emptied, otherwise.
    bool getframe(unsigned long track, vekutil::image* image) override;
    bool endframe(unsigned long track, vekutil::image* image) override;
    // "frei0r".
    vekutil::text gethostid() override;

  private:
    struct record;
    record* m;
};

} // namespace vekfrei0r
