// Whether a chunk file on disk is whole: its magic, then chunk records that end where the file
// ends.
#pragma once

#include <cstdint>
#include <string>

namespace vektool {

// True when the native file begins with magic and holds only whole chunk records. False, with
// problem saying what is wrong ("cannot be opened", "is not an effect file", "the file ends
// inside chunk 3"), otherwise; `what` names the kind of file for the message ("effect").
bool scanchunkfile(std::string const& native, std::uint32_t magic, char const* what,
                   std::string& problem);

} // namespace vektool
