// `vek info FILE...`: what an effect, mesh, image or option file, or a TGA picture, holds.
#pragma once

#include <iostream>
#include <string>
#include <vector>

namespace vektool {

std::string infousage();

// args are the arguments after "info". Prints a readable account of each file to out. Returns
// 0 when every file could be read, 1 otherwise (the message goes to err), 2 without a file.
int infocommand(std::vector<std::string> const& args, std::ostream& out = std::cout,
                std::ostream& err = std::cerr);

} // namespace vektool
