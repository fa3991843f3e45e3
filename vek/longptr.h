// The pointer-sized integers of handles and message parameters.
#pragma once

namespace vek::platform {

// `ulongptr` and `longptr` hold a pointer as an unsigned and a signed integer: module handles,
// message parameters (`ulongptr` the first, `longptr` the second), window procedure results and
// the values kept with a window (get/setwindowlong). Window handles themselves are counters and
// stay `unsigned long`.
//
// Where `long` holds a pointer (32-bit Windows and the LP64 systems) they are `unsigned long`
// and `long`, so those interfaces are the same types there; on 64-bit Windows, where `long`
// stays 32-bit (LLP64), they are the 64-bit integers.
#if defined(_WIN64)
using ulongptr = unsigned long long;
using longptr = long long;
#else
using ulongptr = unsigned long;
using longptr = long;
#endif

static_assert(sizeof(ulongptr) == sizeof(void*) && sizeof(longptr) == sizeof(void*));

} // namespace vek::platform
