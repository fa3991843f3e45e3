// The progress line of a render.
#include "tools/vek/progressline.h"

#include <cstdio>

#include "vek/util/console.h"

namespace vektool {

// The terminal is asked about once, here. The steady clock keeps a change of the system time out
// of the rate.
progressline::progressline(unsigned long frames)
    : frames(frames), active(vekutil::isterminal(vekutil::consolestream::error)),
      start(std::chrono::steady_clock::now()) {}

progressline::~progressline() {
    finish();
}

void progressline::done(unsigned long frame) {
    if (!active) {
        return;
    }
    double const seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double const rate = seconds > 0.0 ? double(frame) / seconds : 0.0;
    // Uses the average rate since the start: frame 50 of 200 after 10 seconds gives 5.0 frames per
    // second and 150 / 5 = 30 seconds, shown as 0:30.
    long const left = rate > 0.0 ? long(double(frames - frame) / rate + 0.5) : 0;
    std::fprintf(stderr, "\rvek: frame %lu of %lu, %.1f frames per second, %ld:%02ld left ", frame,
                 frames, rate, left / 60, left % 60);
    std::fflush(stderr);
    shown = true;
}

// Can be called repeatedly: the line break is written once, and done prints nothing afterwards.
void progressline::finish() {
    if (shown) {
        std::fputc('\n', stderr);
        shown = false;
    }
    active = false;
}

} // namespace vektool
