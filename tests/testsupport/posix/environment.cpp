// Environment variables on POSIX systems.
#include "tests/testsupport/environment.h"

#include <cstdlib>

namespace vektest {

void setvariable(char const* name, char const* value) {
    ::setenv(name, value, 1);
}

void unsetvariable(char const* name) {
    ::unsetenv(name);
}

} // namespace vektest
