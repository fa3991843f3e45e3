// Effect, mesh, image and option files as JSON sources and back, byte for byte.
#pragma once

#include <cstdint>
#include <string>

#include "tools/vek/jsonvalue.h"

namespace vektool {

// The chunk files that have a source form. A source is {"format": name, "chunks": [entries]}
// with the entries of chunkjson.h in the order of the file.
struct sourceformat {
    char const* name;      // "vek effect"
    char const* magic;     // "VEKE"
    char const* extension; // ".vek"
    char const* what;      // "effect"
};

// True when the path ends in ".json" (without regard to case): a source, not a chunk file.
bool issourcefile(std::string const& path);

// By the extension of a path (without regard to case); null for any other.
sourceformat const* formatbyextension(std::string const& path);
sourceformat const* formatbymagic(std::uint32_t magic);
sourceformat const* formatbyname(std::string const& name);

// True when the file begins with the magic of one of the formats.
bool ischunkfile(std::string const& path);

// Every failure below throws a jsonerror whose message starts with the file's path.

// The source of a chunk file of one of the formats, found by its magic.
json readchunkfile(std::string const& path);
// Writes a source into a chunk file; the source's format must be the one of the path's
// extension when it has one of the formats' extensions. Faults of the source itself are named
// after sourcename (the JSON file it came from), faults of writing after path.
void writechunkfile(json const& source, std::string const& sourcename, std::string const& path);

// Reads and parses a JSON file; a syntax error names its line and column.
json readsourcefile(std::string const& path);
// The source as readable JSON text: short arrays and objects on one line, one entry a line
// otherwise, two blanks of indent per level, a newline at the end.
std::string sourcetext(json const& source);
void writesourcefile(json const& source, std::string const& path);

// The path in the library's standard form.
std::string standardpath(std::string const& path);

} // namespace vektool
