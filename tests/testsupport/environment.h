// Test fixtures: setting and removing the process's environment variables.
#pragma once

namespace vektest {

void setvariable(char const* name, char const* value);
void unsetvariable(char const* name);

} // namespace vektest
