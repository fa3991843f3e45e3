// The effect plug-in fixture module: one plug-in for each render point, and what they record.
#pragma once

#include <cstdint>

// Three plug-ins of type 3, one per render point:
//   index 0 "Test Effect In Place"  render point 0, mask 0x10, chunk "TFX0", tag "inplace"
//   index 1 "Test Effect Object"    render point 1, mask 0x11, chunk "TFX1", tag "object"
//   index 2 "Test Effect Last"      render point 2, mask 0x12, chunk "TFX2", tag "last"
// (desc "Records its frame cycle", no file types). Their elements answer the element
// channels and channel 1, one float "amount" (0.0 at first). Their chunk holds the element
// head and then the amount as a little-endian float; read accepts only the plug-in's own
// chunk id. The frame cycle and render return true.
//
// Lines recorded in vektest::calllog (<name> is the element's name in decimal):
//   "effects load" / "effects unload"
//   "<tag> <name> create" / "<tag> <name> destroy"     (clone records create too)
//   "<tag> <name> beginsequence", "<tag> <name> beginframe", "<tag> <name> render",
//   "<tag> <name> endframe", "<tag> <name> endsequence"
namespace vektest::effects {

inline constexpr char const inplacename[] = "Test Effect In Place";
inline constexpr char const objectname[] = "Test Effect Object";
inline constexpr char const lastname[] = "Test Effect Last";
inline constexpr unsigned short type = 3;
inline constexpr unsigned short amountchannel = 1;

} // namespace vektest::effects
