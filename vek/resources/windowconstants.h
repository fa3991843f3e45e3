// The window-system constants that resource scripts use by name (styles and button ids), as a
// table for the script parser, since the system headers that define them are not read.
#pragma once

#include <cstddef>

namespace vek::platform {

struct namedconstant {
    char const* name;
    unsigned long value;
};

// WS_, WS_EX_, DS_, ES_, BS_, SS_, CBS_, LBS_, SBS_, TBS_ and PBS_ styles, TCS_FOCUSNEVER, IDOK
// to IDHELP and IDC_STATIC.
extern namedconstant const windowconstants[];
extern std::size_t const windowconstantcount;

} // namespace vek::platform
