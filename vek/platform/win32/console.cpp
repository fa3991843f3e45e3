// Console streams on Windows.
#include "vek/platform/console.h"

#include <windows.h>

namespace vek::platform {

// A console handle answers GetConsoleMode; a file, a pipe or the null device does not.
bool isterminal(consolestream stream) {
    HANDLE const handle =
        GetStdHandle(stream == consolestream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

} // namespace vek::platform
