// A record of calls shared by the test program and the fixture modules it loads.
#pragma once

#include "vek/api.h"

#include <string>
#include <vector>

#define VEK_CALLLOG_API VEK_EXPORT

// The log lives in its own shared object, which the test program and every fixture module
// link, so that one record is seen by all of them however often the modules are loaded and
// released. It outlives every module: lines may be added while the process ends.
namespace vektest::calllog {

// Appends one line.
VEK_CALLLOG_API void record(std::string const& line);
// Every line since the last clear, oldest first.
VEK_CALLLOG_API std::vector<std::string> lines();
// The lines that begin with prefix, in order.
VEK_CALLLOG_API std::vector<std::string> lineswith(std::string const& prefix);
// How many lines are exactly line.
VEK_CALLLOG_API unsigned long count(std::string const& line);
VEK_CALLLOG_API void clear();

} // namespace vektest::calllog

// Each fixture module records "<name> load" when it is loaded into the process and
// "<name> unload" when its last load is released.
#define VEK_CALLLOG_MODULE(name)                                                                   \
    namespace {                                                                                    \
    struct calllogmodule {                                                                         \
        calllogmodule() { vektest::calllog::record(name " load"); }                                \
        ~calllogmodule() { vektest::calllog::record(name " unload"); }                             \
    } const calllogmoduleinstance;                                                                 \
    }
