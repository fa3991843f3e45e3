// The progress line that a render shows on standard error while it runs.
#pragma once

#include <chrono>

namespace vektool {

// Shows "frame i of n, f frames per second, m:ss left" on one line of standard error,
// rewritten in place, only when standard error is a terminal; silent otherwise.
class progressline {
  public:
    explicit progressline(unsigned long frames);
    // Ends the line when one was shown.
    ~progressline();
    progressline(progressline const&) = delete;
    progressline& operator=(progressline const&) = delete;

    // The frame (counted from 1) is done.
    void done(unsigned long frame);
    // Ends the line early, before a message of its own.
    void finish();

  private:
    unsigned long frames;
    bool shown = false;
    bool active;
    std::chrono::steady_clock::time_point start;
};

} // namespace vektool
