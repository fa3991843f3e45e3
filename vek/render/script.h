// The builder of the real-time engine's script: an effect described as command lines.
#pragma once

#include "vek/api.h"
#include "vek/util/text.h"

namespace vek {
class effect;
}

// Appends the script of the effect to out: its objects, their static settings, their pictures
// and every animated value as timed segments, one command a line, each line ended by CR LF.
// An effect the engine cannot preview gets the three-line script that shows the
// "{prodpath}:images:icons:rendered.tga" picture.
//
// With fullpath false, the first "{prodpath}" of every mesh and picture file name is replaced
// by macro before the name is written in the system form, so that the engine resolves the
// product folder itself; macro should therefore be one that the library leaves standing (not
// a registered path macro).
//
// An effect without an options element is described with the options' defaults. A surface
// position of an object whose surface the effect could not resolve gets its sub-object lines
// and the object's segments, but no surface lines.
//
// False when the script grew too long: beyond 63,000 characters before an object, or beyond
// the 65,534 characters that out can hold; out is then empty. A null effect leaves out
// unchanged and gives false. The builder's flags are kept per thread, so scripts built on
// separate threads do not disturb each other.
VEK_API bool SC3D_BuildScript(vek::effect* effect, vekutil::text& out, bool fullpath,
                              vekutil::text const& macro);
