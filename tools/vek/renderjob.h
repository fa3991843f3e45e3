// What `vek render` is asked to do: its arguments, read and checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vektool {

struct renderjob {
    std::string effect;          // an effect file or an installed effect's name; empty: default
    std::string from;            // clip A, a picture file; empty: built-in picture A
    std::string to;              // clip B; empty: built-in picture B
    unsigned long frames = 25;   // 1 to maxframes
    std::uint32_t width = 640;   // 1 to maxside
    std::uint32_t height = 480;  // 1 to maxside
    std::string out = "out";     // the folder that receives the frames and the contact sheet
    unsigned long antialias = 0; // samples per pixel side, 1 to maxantialias; 0: the effect's
    bool help = false;           // --help or -h was given
};

inline constexpr unsigned long maxframes = 100000;
inline constexpr std::uint32_t maxside = 16384;
inline constexpr unsigned long maxantialias = 4;

// Reads the arguments that follow "render": at most one EFFECT, then options given as
// "--name value" or "--name=value". False, with problem saying what is wrong, for an unknown
// option, a missing or bad value or a second EFFECT.
bool parserenderjob(std::vector<std::string> const& args, renderjob& job, std::string& problem);

// "WxH" (or "WXH") with each side a decimal number from 1 to maxside.
bool parsesize(std::string const& size, std::uint32_t& width, std::uint32_t& height);

} // namespace vektool
