// The twin fixture module: a second module that offers a plug-in name the engine module has.
#pragma once

// Two plug-ins: "Test Engine" (type 1, desc "Twin engine", file types "twin") and "Twin Only"
// (type 1, desc "Only in the twin"). plug_create makes neither: it always returns null.
// Records "twin load" and "twin unload" in vektest::calllog.
namespace vektest::twin {

inline constexpr char const enginename[] = "Test Engine";
inline constexpr char const enginedesc[] = "Twin engine";
inline constexpr char const onlyname[] = "Twin Only";
inline constexpr char const onlydesc[] = "Only in the twin";

} // namespace vektest::twin
