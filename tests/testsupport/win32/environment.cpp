// Environment variables on Windows: the C runtime's copy and the process's own are set together.
#include "tests/testsupport/environment.h"

#include <cstdlib>

namespace vektest {

void setvariable(char const* name, char const* value) {
    ::_putenv_s(name, value);
}

// An empty value removes the variable.
void unsetvariable(char const* name) {
    ::_putenv_s(name, "");
}

} // namespace vektest
