// Paths, folder search, attributes, folders and file moves on Windows: the system form is the
// native form.
#include "vek/platform/files.h"

#include "vek/platform/searchorder.h"
#include "vek/platform/win32/replace.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace vek::platform {

namespace {

// Carries out file and folder operations through Win32 calls, after checking that a path begins
// with a drive or two separators and turning its slashes into backslashes. A folder search reads
// and sorts its matches up front, then hands them out singly from a heap record that searchfirst
// creates and searchclose frees. Copying goes through a temporary file beside the target. Copying,
// renaming and deleting stop when win32::isprotected reports the file that would be replaced or
// removed.
bool isseparator(char c) {
    return c == '\\' || c == '/';
}

bool isdriveletter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The fields are in UTC, since FileTimeToSystemTime applies no time zone. A time it cannot convert
// gives a default-constructed datetime.
datetime calendar(FILETIME const& time) {
    SYSTEMTIME parts;
    datetime out;
    if (!FileTimeToSystemTime(&time, &parts)) {
        return out;
    }
    out.year = std::int16_t(parts.wYear);
    out.month = std::int16_t(parts.wMonth);
    out.day = std::int16_t(parts.wDay);
    out.hour = std::int16_t(parts.wHour);
    out.minute = std::int16_t(parts.wMinute);
    out.second = std::int16_t(parts.wSecond);
    return out;
}

// Folder searches deliver the names of FindFirstFile's matching, in the order of every platform.
std::vector<direntry> listfolder(std::string const& pattern) {
    std::vector<direntry> entries;
    WIN32_FIND_DATAA found;
    HANDLE const search = FindFirstFileExA(pattern.c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    // No match and a failed search both give an empty list, so callers cannot tell them apart.
    if (search == INVALID_HANDLE_VALUE) {
        return entries;
    }
    // FindFirstFileExA has already filled in the first entry, so it is stored before asking for
    // the next.
    do {
        bool const folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entries.push_back(direntry{found.cFileName, folder});
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(entries.begin(), entries.end(), listedbefore);
    return entries;
}

// Copies a regular file beside the target and moves the copy over it, so that the target is
// either the old file or the whole copy.
bool replacewithcopy(std::string const& from, std::string const& to) {
    DWORD const attributes = GetFileAttributesA(from.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        win32::isprotected(to)) {
        return false;
    }
    std::string const temp = win32::temporarybeside(to);
    if (temp.empty()) {
        return false;
    }
    // FALSE lets the copy overwrite the temporary file, which already exists by now.
    if (!CopyFileA(from.c_str(), temp.c_str(), FALSE)) {
        DeleteFileA(temp.c_str());
        return false;
    }
    // The copy takes the source's attributes; a read-only one would refuse the move.
    SetFileAttributesA(temp.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    if (!MoveFileExA(temp.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temp.c_str());
        return false;
    }
    // Read-only returns only after the move: a source with attributes 0x21 (archive and read-only)
    // is moved as 0x20 and set to 0x21 here.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        SetFileAttributesA(to.c_str(), attributes);
    }
    return true;
}

} // namespace

// A snapshot of the matches and the index of the next one to deliver; later changes in the folder
// do not show.
struct dirsearch {
    std::vector<direntry> entries;
    std::size_t next = 0;
};

bool nativepath(std::string const& systempath, std::string& native) {
    std::string const& s = systempath;
    bool const drive = s.size() >= 2 && isdriveletter(s[0]) && s[1] == ':';
    bool const network = s.size() >= 2 && isseparator(s[0]) && isseparator(s[1]);
    // "C:/a/b" becomes "C:\a\b" and "//host/share" becomes "\\host\share", while "a/b" and "/a"
    // are refused and leave native untouched.
    if (!drive && !network) {
        return false;
    }
    native = s;
    std::replace(native.begin(), native.end(), '/', '\\');
    return true;
}

std::string systemform(std::string const& native) {
    if (native.empty()) {
        return std::string();
    }
    DWORD const size = GetFullPathNameA(native.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return std::string();
    }
    std::string full(size, '\0');
    DWORD const length = GetFullPathNameA(native.c_str(), size, full.data(), nullptr);
    // The first call counts the closing NUL, the second does not: for "C:\a" they return 5 and 4.
    // A length that reaches size means the buffer no longer suffices, for instance after a change
    // of current folder.
    if (length == 0 || length >= size) {
        return std::string();
    }
    full.resize(length);
    return full;
}

std::string systemfolder() {
    char folder[MAX_PATH];
    UINT const length = GetSystemDirectoryA(folder, MAX_PATH);
    // When the buffer is too small the call returns the size needed instead of a length, so such a
    // value must not be used as one.
    if (length == 0 || length >= MAX_PATH) {
        return std::string();
    }
    return std::string(folder, length);
}

dirsearch* searchfirst(std::string const& systempattern, direntry& first) {
    std::string native;
    if (!nativepath(systempattern, native)) {
        return nullptr;
    }
    auto* search = new dirsearch{listfolder(native)};
    // The first entry comes through searchnext, which moves the index on. With no entries the
    // record is freed here, so a null result leaves the caller nothing to close.
    if (!searchnext(search, first)) {
        delete search;
        return nullptr;
    }
    return search;
}

bool searchnext(dirsearch* search, direntry& next) {
    if (search == nullptr || search->next >= search->entries.size()) {
        return false;
    }
    next = search->entries[search->next++];
    return true;
}

void searchclose(dirsearch* search) {
    delete search;
}

bool getattributes(std::string const& systempath, attributes& out) {
    std::string native;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!nativepath(systempath, native) ||
        !GetFileAttributesExA(native.c_str(), GetFileExInfoStandard, &data)) {
        return false;
    }
    out.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    out.writable = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
    // The high half is widened before the shift, which a 32-bit value could not hold: high 1 and
    // low 5 give 4294967301.
    out.size = (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    out.modified = calendar(data.ftLastWriteTime);
    out.created = calendar(data.ftCreationTime);
    return true;
}

bool makefolder(std::string const& systempath) {
    std::string native;
    // Creates the last folder of the path only: its parent must exist, and a folder that is
    // already there gives false.
    return nativepath(systempath, native) && CreateDirectoryA(native.c_str(), nullptr);
}

bool copyfile(std::string const& from, std::string const& to) {
    std::string source, target;
    return nativepath(from, source) && nativepath(to, target) && replacewithcopy(source, target);
}

bool deletefile(std::string const& systempath) {
    std::string native;
    return nativepath(systempath, native) && !win32::isprotected(native) &&
           DeleteFileA(native.c_str());
}

bool renamefile(std::string const& from, std::string const& to) {
    std::string source, target;
    if (!nativepath(from, source) || !nativepath(to, target) ||
        GetFileAttributesA(source.c_str()) == INVALID_FILE_ATTRIBUTES ||
        win32::isprotected(target)) {
        return false;
    }
    // MOVEFILE_COPY_ALLOWED lets a file move to another volume, where Windows copies it and
    // deletes the source instead of renaming. Write-through delays the return until the move has
    // reached the disk.
    return MoveFileExA(source.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH);
}

} // namespace vek::platform
