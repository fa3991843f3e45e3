// The recording engine fixture module: what it offers and the lines it records.
#pragma once

// One plug-in, "Test Engine" (type 1, mask 0x21, file types "tga" so that searches for
// loaders show that they pass over other types, desc "Records the calls it gets"). Its
// elements answer the element channels and store nothing.
//
// Lines recorded in vektest::calllog, in the order the calls arrive:
//   "engine load" / "engine unload"   the module enters or leaves the process
//   "engine create"                   plug_create made an element
//   "engine beginsequence", "engine beginframe <percent>", "engine render",
//   "engine endframe", "engine endsequence"
//                                     the frame cycle; <percent> is the render's getpercent()
//                                     printed with %g, "-" without a render
//   "engine destroy"                  an element was destroyed
// The frame cycle and render return true.
namespace vektest::engine {

inline constexpr char const name[] = "Test Engine";
inline constexpr unsigned short type = 1;
inline constexpr unsigned long mask = 0x21;
inline constexpr char const filetypes[] = "tga";
inline constexpr char const desc[] = "Records the calls it gets";

} // namespace vektest::engine
