// Kdenlive's description of a vek transition: the XML file of its data folder's transitions
// folder that lists the transition and its parameters in its interface.
#pragma once

#include <string>

namespace vektool {

// The file name Kdenlive's own frei0r descriptions use: "frei0r_" and the module name.
std::string kdenlivefilename(std::string const& modulename);

// The description of the module `modulename` for the effect called `title` (Windows-1252
// bytes) with the description `description`: "progress" keyframed from 0 at the start to 1 at
// the end by default, "reverse", the quality and the antialiasing.
std::string kdenlivedescription(std::string const& modulename, std::string const& title,
                                std::string const& description);

} // namespace vektool
