// `vek convert IN OUT`: effect, mesh, image and option files to their JSON source and back.
#pragma once

#include <iostream>
#include <string>
#include <vector>

namespace vektool {

std::string convertusage();

// args are the arguments after "convert". The direction goes by IN's extension: a ".json" source
// becomes the chunk file of its format; any other file (".vek", ".vko", ".vki", ".opt") becomes
// its source. Returns 0 on success, 1 when a file cannot be read, converted or written, 2 for
// wrong arguments; every message goes to err.
int convertcommand(std::vector<std::string> const& args, std::ostream& out = std::cout,
                   std::ostream& err = std::cerr);

} // namespace vektool
