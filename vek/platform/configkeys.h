// Platform layer: the keys and values of the configuration store under its three roots.
//
// POSIX systems keep each root in a text file in the registry export format
// (posix/configstore.h, posix/registryfile.h). Windows keeps them in the registry:
// HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER and HKEY_CLASSES_ROOT; with VEK_REGISTRY set, the three
// roots are instead the keys "machine", "user" and "classes" below
// HKEY_CURRENT_USER\Software\VEK_REGISTRY\NAME, NAME being the variable's value with each "\"
// written as "/", so that every folder VEK_REGISTRY names gets a store of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vek::platform {

enum class configroot { machine, user, classes };

// The names of a key's path from its root down; empty for the root itself.
using configkeypath = std::vector<std::string>;

// Splits a key path at "\"; empty names (from a leading, trailing or doubled "\") are dropped,
// so the empty path is the root itself. Nothing when a name holds a control character (a byte
// below 0x20, or 0x7f), which no store can hold.
std::optional<configkeypath> splitconfigkeypath(std::string_view path);

// Whether the key exists; the root always does. False too when the store cannot be read.
bool configkeyexists(configroot root, configkeypath const& key);
// Makes the key and the missing keys above it; true when it exists afterwards. An existing key
// is left as it is.
bool createconfigkey(configroot root, configkeypath const& key);
// The bytes of the value name ("" the key's default value) of an existing key, as stored;
// nothing when the key or the value does not exist or the store cannot be read.
std::optional<std::string> readconfigvalue(configroot root, configkeypath const& key,
                                           std::string const& name);
// Stores a value of an existing key with its type code (1 string, 3 binary, 4 number),
// replacing a value of that name. False when the key does not exist or the store cannot be
// changed, the store then as it was.
bool writeconfigvalue(configroot root, configkeypath const& key, std::string const& name,
                      std::uint32_t type, std::string const& data);

} // namespace vek::platform
