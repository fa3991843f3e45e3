// Where the vek command finds its product folder, and how it names paths for the library.
#pragma once

#include <string>

#include "vek/util/text.h"

namespace vektool {

// The native product folder: the one named by the environment variable VEK_PRODUCT, else the
// one of the installed tree the running program belongs to, else the build tree's product
// folder when it exists, else the one of the configured installation. Empty when the chosen
// folder does not exist; looked says where the search went, for a message.
std::string findproduct(std::string& looked);

// Finds the product folder and registers it as "prodpath": its native path, or empty with
// problem holding the message for people.
std::string useproduct(std::string& problem);

// Registers the native folder as the path macro "prodpath". False when the folder cannot be
// written in the library's path form.
bool registerproduct(std::string const& native);

// The standard form of a native path (relative ones taken from the working folder), the path
// macros put back where their values occur; empty when the path cannot be written in that
// form.
vekutil::text standardform(std::string const& native);

// A path in standard form as the person gave it: the native path it names, or the standard
// form itself when it names no native place.
std::string userform(vekutil::text const& standard);

} // namespace vektool
