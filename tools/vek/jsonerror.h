// The error the effect source converter reports: a message naming where in the source it lies.
#pragma once

#include <stdexcept>
#include <string>

namespace vektool {

// Thrown inside the converter; the commands turn it into a message prefixed with the file name.
class jsonerror : public std::runtime_error {
  public:
    explicit jsonerror(std::string const& message) : std::runtime_error(message) {}
};

} // namespace vektool
