// Platform layer: paths in the system form, folder search, attributes, folders and file moves.
#pragma once

#include <cstdint>
#include <string>

namespace vek::platform {

// System-form paths are the Windows form: "C:\dir\file" (a drive) or "\\server\share\file" (a
// network path); "/" is a separator too. Drive Z: is the native root "/"; any drive letter X is
// the native folder named by the environment variable VEK_DRIVE_X (this overrides Z: as well);
// a drive without a folder does not exist. Network paths lie below the folder named by
// VEK_NETWORK_ROOT and do not exist without it. Items "." are dropped and ".." climbs one item,
// never above the drive's folder or the network share.

// The native path of a system-form path; false when it names no native place (an unmapped
// drive, a network path without a network root, a path in neither form).
bool nativepath(std::string const& systempath, std::string& native);

// The system form of a native path, a relative one taken from the working folder. Among the
// drives and the network root whose folder holds the path, the one with the longest folder
// wins (ties: drives A to Z, then the network root). Empty when the path cannot be written in
// system form (a name holding "\" or ":", or no working folder). A trailing "/" is kept as "\".
std::string systemform(std::string const& native);

// The system folder in system form, without a closing "\": the machine's library folder.
std::string systemfolder();

// One entry of a folder search.
struct direntry {
    std::string name;
    bool folder = false;
};

// A folder search over the last item of a system-form pattern: "*" and "?" are wild cards,
// matched without regard to ASCII case; "*.*" matches every name. "." and ".." come first,
// then the names sorted without regard to ASCII case, ties in byte order. Names that cannot be
// written in a system-form path (holding "\" or ":") are left out. searchfirst returns null
// when the folder cannot be read or nothing matches.
struct dirsearch;
dirsearch* searchfirst(std::string const& systempattern, direntry& first);
bool searchnext(dirsearch* search, direntry& next);
void searchclose(dirsearch* search);

// Calendar time in Coordinated Universal Time.
struct datetime {
    std::int16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// writable follows the owner's write permission, the analogue of the read-only attribute;
// created is the birth time where the file system records one, else the last write time.
struct attributes {
    bool folder = false;
    bool writable = false;
    std::uint64_t size = 0;
    datetime created;
    datetime modified;
};

// False when the entry does not exist or cannot be examined.
bool getattributes(std::string const& systempath, attributes& out);

// Creates one folder; true only when it was created.
bool makefolder(std::string const& systempath);

// Entries that are not writable (see attributes) cannot be replaced or deleted: copyfile,
// renamefile and deletefile fail on them, as opening them for writing does.

// Copies a regular file with its permissions and last write time, replacing an existing target
// atomically; on failure the target is as it was.
bool copyfile(std::string const& from, std::string const& to);
// Deletes a file (never a folder).
bool deletefile(std::string const& systempath);
// Moves an entry, replacing an existing target atomically, copying a file across file systems,
// and returns once the data and the folder entries are on disk.
bool renamefile(std::string const& from, std::string const& to);

} // namespace vek::platform
