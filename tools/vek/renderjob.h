// What `vek render` is asked to do: its arguments, read and checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/video/videodecoder.h"
#include "tools/vek/picturefitter.h"

namespace vektool {

// How vek join makes its video: copying what it can of the clips' compressed pictures when it
// can (automatic), insisting on that (smart, still falling back with a note) or encoding all.
enum class joinmethod { automatic, smart, whole };

struct renderjob {
    std::string effect;           // an effect file or an installed effect's name; empty: default
    std::string from;             // clip A, a picture or video file; empty: built-in picture A
    std::string to;               // clip B; empty: built-in picture B
    unsigned long frames = 25;    // 1 to maxframes
    bool framesgiven = false;     // --frames was given
    double duration = 0.0;        // --duration in seconds; 0: not given
    vekvideo::rational fps{0, 1}; // --fps; 0: clip A's rate, else B's, else 25
    std::uint32_t width = 640;    // 1 to maxside
    std::uint32_t height = 480;   // 1 to maxside
    bool sizegiven = false;       // --size was given; otherwise a video clip A gives the size
    // The width of the frame's pixels over their height: square, unless a join copies the
    // pictures of clips whose pixels are not.
    vekvideo::rational pixelshape{1, 1};
    fitmode fit = fitmode::fit;  // how clips of another shape fill the frame
    std::string codec;           // --codec for video output; empty: the container's own
    int crf = -1;                // --crf; -1: the codec's default
    unsigned threads = 0;        // --threads for decoding and encoding; 0: one per core
    std::string out = "out";     // a video file, or the folder of the frames and contact sheet
    unsigned long antialias = 0; // samples per pixel side, 1 to maxantialias; 0: the effect's
    bool help = false;           // --help or -h was given
    joinmethod method = joinmethod::automatic; // --smart or --whole for vek join
};

inline constexpr int maxcrf = 63;
inline constexpr unsigned long maxthreads = 256;

inline constexpr unsigned long maxframes = 100000;
inline constexpr std::uint32_t maxside = 16384;
inline constexpr unsigned long maxantialias = 4;

// Reads the arguments that follow "render": at most one EFFECT, then options given as
// "--name value" or "--name=value". False, with problem saying what is wrong, for an unknown
// option, a missing or bad value or a second EFFECT.
bool parserenderjob(std::vector<std::string> const& args, renderjob& job, std::string& problem);

// Reads the arguments that follow "join": clips A and B, then --effect, --duration (default 1
// second), --size, --fit, --codec, --crf, --threads and --out, which must name a video file. The
// clips go into from and to.
bool parsejoinjob(std::vector<std::string> const& args, renderjob& job, std::string& problem);

// "WxH" (or "WXH") with each side a decimal number from 1 to maxside.
bool parsesize(std::string const& size, std::uint32_t& width, std::uint32_t& height);

// A frame rate: "25", "29.97" or "30000/1001", from 1 to 1000 frames a second.
bool parserate(std::string const& text, vekvideo::rational& rate);

// A duration in seconds, above 0 and at most a day: "2", "1.5".
bool parseseconds(std::string const& text, double& seconds);

} // namespace vektool
