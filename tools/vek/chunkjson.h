// One chunk of a chunk stream as a JSON entry and back, byte for byte.
#pragma once

#include "tools/vek/jsonvalue.h"
#include "vek/util/chunk.h"

namespace vektool {

// The entry of a chunk: {"chunk": its identifier, then its fields by name}. The chunks written
// by the library get their fields ("HED2", "IMG1", "PLG1", "SC3D", "OBF1" and the element
// chunks); any other chunk, and any chunk whose fields would not give back the same bytes (an
// older version, bytes after the fields that are not zero, a flag stored as 2), is given as its
// bytes: {"chunk": id, "data": [hex lines]}. Encoding the entry therefore gives c again.
json chunktojson(vekutil::chunk& c);

// The chunk an entry stands for; path names the entry in messages. Throws a jsonerror.
void jsontochunk(json const& entry, std::string const& path, vekutil::chunk& c);

} // namespace vektool
