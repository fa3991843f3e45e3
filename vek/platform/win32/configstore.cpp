// The configuration store's files on Windows: folders from the environment, LockFileEx, and
// replacement by a flushed temporary file moved over the old one.
#include "vek/platform/configstore.h"

#include "vek/platform/win32/replace.h"

#include <windows.h>

#include <cstdlib>

namespace vek::platform {

namespace {

// Finds, reads and rewrites whole configuration files. An update makes the folders, locks a
// separate lock file, reads the current bytes, passes them to the caller's edit function and, when
// that asks for new content, writes a temporary file and moves it over the old one. The lock is
// held from before the read until after the move, so updates made this way cannot overwrite each
// other's changes. Plain reads take no lock.
std::string environment(char const* name) {
    char const* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string folderof(std::string const& path) {
    auto const separator = path.find_last_of("\\/");
    if (separator == std::string::npos) {
        return ".";
    }
    return path.substr(0, separator == 2 && path[1] == ':' ? 3 : separator);
}

// Closes a handle when it goes out of scope.
class filehandle {
  public:
    explicit filehandle(HANDLE handle) : handle(handle) {}
    ~filehandle() {
        if (valid()) {
            CloseHandle(handle);
        }
    }
    filehandle(filehandle const&) = delete;
    filehandle& operator=(filehandle const&) = delete;
    bool valid() const { return handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle; }
    // Closes now and reports whether the close succeeded, which matters after writing.
    bool close() {
        // Cleared before closing, so that the destructor does not close the same handle again.
        HANDLE const old = handle;
        handle = INVALID_HANDLE_VALUE;
        return CloseHandle(old) != 0;
    }

  private:
    HANDLE handle;
};

bool makefolders(std::string const& folder) {
    DWORD const attributes = GetFileAttributesA(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    std::string const parent = folderof(folder);
    // Climbs until a folder exists, then creates the missing ones on the way back down. The root
    // "C:\" is its own parent, which ends the recursion.
    if (parent != folder && !makefolders(parent)) {
        return false;
    }
    // Another process may create the folder after the attribute query, so "already exists" counts
    // as success.
    return CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

configread readall(HANDLE file, std::string& bytes) {
    std::string content;
    char block[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, block, sizeof block, &got, nullptr)) {
            return configread::failed;
        }
        if (got == 0) {
            break;
        }
        content.append(block, got);
    }
    // Handed over only after the last block, so a failed read leaves the caller's bytes untouched.
    bytes = std::move(content);
    return configread::found;
}

bool writeall(HANDLE file, std::string const& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD put = 0;
        // WriteFile may take fewer bytes than offered, hence the loop; a write of zero bytes
        // counts as failure, since it would otherwise repeat forever.
        if (!WriteFile(file, bytes.data() + done, DWORD(bytes.size() - done), &put, nullptr) ||
            put == 0) {
            return false;
        }
        done += put;
    }
    return true;
}

// Writes bytes to a new file beside path and moves it over path, write-through.
bool replacefile(std::string const& path, std::string const& bytes) {
    std::string const temporary = win32::temporarybeside(path);
    if (temporary.empty()) {
        return false;
    }
    // TRUNCATE_EXISTING opens only a file that is already there, so this relies on temporarybeside
    // having created it.
    filehandle file(CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    // The order matters: the data are flushed before the move makes them visible, and the handle,
    // opened without sharing, must be closed before the file can be moved.
    bool const written =
        file.valid() && writeall(file.get(), bytes) && FlushFileBuffers(file.get()) && file.close();
    if (!written || !MoveFileExA(temporary.c_str(), path.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Still open only when a step before close() failed; the unshared handle would make the
        // deletion fail.
        if (file.valid()) {
            file.close();
        }
        DeleteFileA(temporary.c_str());
        return false;
    }
    return true;
}

// Holds an exclusive lock on a lock file for its lifetime.
class filelock {
  public:
    explicit filelock(std::string const& path)
        : file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {
        OVERLAPPED whole{};
        // Waits until another holder lets go, as LOCKFILE_FAIL_IMMEDIATELY is not given. The lock
        // ends when the file member closes its handle.
        held = file.valid() &&
               LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
    }
    bool locked() const { return held; }

  private:
    filehandle file;
    bool held = false;
};

} // namespace

// Without VEK_REGISTRY, user keys lie in %APPDATA%\vek and machine and classes keys in
// %ProgramData%\vek.
std::string configfilepath(configroot root) {
    char const* name = root == configroot::user      ? "user.reg"
                       : root == configroot::classes ? "classes.reg"
                                                     : "machine.reg";
    std::string folder = environment("VEK_REGISTRY");
    if (folder.empty()) {
        std::string const base = environment(root == configroot::user ? "APPDATA" : "ProgramData");
        // An empty base stays empty instead of becoming "\vek", so the function returns an empty
        // path, which updateconfigfile refuses.
        folder = base.empty() ? base : base + "\\vek";
    }
    return folder.empty() ? std::string() : folder + "\\" + name;
}

configread readconfigfile(std::string const& path, std::string& bytes) {
    filehandle file(CreateFileA(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        DWORD const error = GetLastError();
        // The difference matters to updateconfigfile: a missing file may be created, while one
        // that cannot be read must not be replaced.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? configread::missing
                                                                              : configread::failed;
    }
    return readall(file.get(), bytes);
}

bool updateconfigfile(std::string const& path, configeditor const& edit) {
    if (path.empty() || !makefolders(folderof(path))) {
        return false;
    }
    // The lock is not taken on the file itself, because the move puts a new file in its place and
    // a lock would stay with the old one.
    filelock lock(path + ".lock");
    if (!lock.locked()) {
        return false;
    }
    std::string current;
    configread const state = readconfigfile(path, current);
    if (state == configread::failed) {
        return false;
    }
    std::string replacement;
    // Null tells the edit function that there is no file, as distinct from an empty one.
    std::string const* existing = state == configread::found ? &current : nullptr;
    switch (edit(existing, replacement)) {
    case configchange::refuse:
        return false;
    case configchange::keep:
        return true;
    case configchange::replace:
        break;
    }
    // Unchanged bytes need no write, but a missing file is created even when the replacement is
    // empty.
    if (existing && replacement == current) {
        return true;
    }
    return replacefile(path, replacement);
}

} // namespace vek::platform
