// POSIX helpers shared by the file layer: atomic replacement of files and syncing of folders.
#pragma once

#include <string>

namespace vek::platform::posix {

// A file being written to take the place of a target.
struct replacement {
    int fd = -1;
    std::string target; // native path of the file to replace (symbolic links resolved)
    std::string temp;   // the new file beside it; empty when the target is written in place
};

// True when an existing entry refuses to be replaced or deleted: it is a folder, or its
// owner's write permission is off (the analogue of the read-only attribute).
bool isprotected(std::string const& native);

// Opens a new file in the target's folder (a target that exists and is not a regular file, such
// as a device, is opened in place instead). An existing regular target lends its permissions.
// False, with nothing left behind, when the target is protected or nothing can be created.
bool beginreplace(std::string const& target, replacement& r);

// With keep: syncs the new file, renames it over the target and syncs the folder; false (and
// the new file removed, the target as it was) when any step fails. Without keep: closes and
// removes the new file. The descriptor is closed either way.
bool finishreplace(replacement& r, bool keep);

// Syncs the folder holding a native path, so that its entries are on disk.
bool syncparent(std::string const& native);

// The folder part of a native path ("." for a bare name).
std::string parentof(std::string const& native);

} // namespace vek::platform::posix
