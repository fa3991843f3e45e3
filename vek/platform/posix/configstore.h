// The configuration store's files on POSIX systems, one per root, and their safe update.
#pragma once

#include <functional>
#include <string>

#include "vek/platform/configkeys.h"

namespace vek::platform {

// The native path of the file that holds the keys of root. With VEK_REGISTRY set, all three
// files lie in the folder it names. Otherwise user keys lie in $XDG_CONFIG_HOME/vek (a
// relative or empty XDG_CONFIG_HOME is ignored; the default is ~/.config/vek) and machine and
// classes keys in /etc/vek. The files are "machine.reg", "user.reg" and "classes.reg". Empty
// when no folder can be determined.
std::string configfilepath(configroot root);

enum class configread { found, missing, failed };

// Reads the whole file into bytes. Reading takes no lock: files are only ever replaced whole.
configread readconfigfile(std::string const& path, std::string& bytes);

enum class configchange { refuse, keep, replace };

// Decides the new content of a store file from its current one (null when the file does not
// exist yet); fills replacement when it answers replace.
using configeditor =
    std::function<configchange(std::string const* current, std::string& replacement)>;

// Changes a store file under an exclusive advisory lock on path + ".lock", so that concurrent
// writers in any process apply their changes one after the other, each to the content the
// previous one left. The current content is read under the lock and handed to edit; a
// replacement that differs from it is written to a temporary file beside the store file,
// synced, renamed over it (keeping its permissions) and the folder synced, so that the file
// holds either the old or the new content whatever happens. Missing folders are made. True
// when edit answered keep, or replace and the file was replaced; false when edit refused or
// any step failed, and the file is then as it was.
bool updateconfigfile(std::string const& path, configeditor const& edit);

} // namespace vek::platform
