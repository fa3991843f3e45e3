// Protected entries and temporary files beside a target, on Windows.
#include "vek/platform/win32/replace.h"

#include <windows.h>

namespace vek::platform::win32 {

// Tells which entries must not be replaced and reserves a temporary file in the target's own
// folder, which keeps a later rename on one volume.
bool isprotected(std::string const& native) {
    DWORD const attributes = GetFileAttributesA(native.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

std::string temporarybeside(std::string const& target) {
    std::string folder = target;
    auto const separator = folder.find_last_of("\\/");
    // The separator stays, so "C:\b.txt" gives "C:\" and not "C:"; a bare "b.txt" gives ".".
    folder = separator == std::string::npos ? std::string(".") : folder.substr(0, separator + 1);
    char name[MAX_PATH];
    if (GetTempFileNameA(folder.c_str(), "vek", 0, name) == 0) {
        return std::string();
    }
    return name;
}

} // namespace vek::platform::win32
