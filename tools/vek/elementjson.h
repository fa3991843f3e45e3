// The element chunks of effects and mesh files as JSON entries: every stored field by name.
#pragma once

#include <cstdint>

#include "tools/vek/jsonfields.h"
#include "tools/vek/jsonvalue.h"
#include "vek/util/chunk.h"

namespace vektool {

// True for the identifiers of the element chunks the library writes: "OPT2", "ENV1", "MED1",
// "SRF1", "CAM2", "LIT2" and "OBJ1".
bool iselementchunk(std::uint32_t id);

// The fields of an element chunk, head first ("name", "start", "end", "modify", "parent",
// "textname"), then the class's own in their stored order. Null when the payload is too short
// to hold the head.
json elementtojson(vekutil::chunk& c);

// Fills c with the element chunk of identifier id from the entry's fields; fields left out take
// the values of a new element of that class. Calls finish on fields.
void jsontoelement(std::uint32_t id, jsonfields& fields, vekutil::chunk& c);

} // namespace vektool
