// Work under a memory limit on POSIX systems: a child process under RLIMIT_DATA.
#include "tests/testsupport/memorylimit.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vektest {

// Forks a child that does the work and sends its string back through a pipe, while the parent
// collects it and then checks how the child ended.
std::string withmemorylimit(std::function<std::string()> const& work) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return "no pipe";
    }
    pid_t const child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
#if !defined(__SANITIZE_ADDRESS__)
        rlimit const limit{1ul << 30, 1ul << 30};
        ::setrlimit(RLIMIT_DATA, &limit);
#endif
        std::string const result = work();
        // An incomplete write leads to exit status 1, so a truncated string is never returned.
        ssize_t const written = ::write(channel[1], result.data(), result.size());
        ::_exit(written == ssize_t(result.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    std::string said;
    char buffer[256];
    // Drained before waitpid, since a child with more text than the pipe holds would otherwise
    // block.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, std::size_t(n));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? said : "the work died";
}

} // namespace vektest
