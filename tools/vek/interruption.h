// Interruption by the user (Ctrl-C, SIGINT) noticed between frames instead of ending the
// program at once, so that a render can remove what it has not finished.
#pragma once

namespace vektool {

// While an object lives, an interrupt sets a flag instead of ending the program; a second
// interrupt ends it as usual. The exit status a command returns after an interruption.
inline constexpr int interruptedstatus = 130;

class interruption {
  public:
    interruption();
    ~interruption();
    interruption(interruption const&) = delete;
    interruption& operator=(interruption const&) = delete;

    // Whether an interrupt has come since the object was made.
    static bool happened();
};

} // namespace vektool
