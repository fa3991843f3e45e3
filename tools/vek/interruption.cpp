// The interrupt flag.
#include "tools/vek/interruption.h"

#include <atomic>
#include <csignal>

namespace vektool {

namespace {

// Set by the first SIGINT and polled through happened(); the handler restores the default action,
// so a second one ends the program, and the destructor restores it too.
std::atomic<bool> interrupted{false};

extern "C" void oninterrupt(int) {
    interrupted.store(true);
    std::signal(SIGINT, SIG_DFL);
}

} // namespace

interruption::interruption() {
    interrupted.store(false);
    std::signal(SIGINT, oninterrupt);
}

interruption::~interruption() {
    std::signal(SIGINT, SIG_DFL);
}

bool interruption::happened() {
    return interrupted.load();
}

} // namespace vektool
