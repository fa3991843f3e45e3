// Test fixtures: work done with the process's data memory held to a limit.
#pragma once

#include <functional>
#include <string>

namespace vektest {

// Runs work with its data memory held to 1 GiB and returns what it returned, or "the work
// died" when it did not come back. On POSIX systems the work runs in a child process under
// RLIMIT_DATA (no limit under the sanitizers, whose shadow memory counts against it). Windows
// has no fork: the work runs in this process, without a limit of its own.
std::string withmemorylimit(std::function<std::string()> const& work);

} // namespace vektest
