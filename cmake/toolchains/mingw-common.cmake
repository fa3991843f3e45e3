# Shared part of the mingw-w64 toolchain files: Debian's cross compilers (the POSIX thread
# model, for std::thread), the dependency prefix that scripts/windows-deps.sh fills, and Wine to
# run what the build makes.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${VEK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VEK_MINGW_TRIPLE}-windres)

get_filename_component(_vek_source_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(VEK_WINDOWS_DEPS "${_vek_source_dir}/build/windows-deps/${VEK_MINGW_TRIPLE}"
    CACHE PATH "Prefix of the dependencies built for Windows")

set(CMAKE_FIND_ROOT_PATH /usr/${VEK_MINGW_TRIPLE} ${VEK_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config looks for Windows builds only, never at the machine's own libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${VEK_WINDOWS_DEPS}/lib/pkgconfig:/usr/${VEK_MINGW_TRIPLE}/lib/pkgconfig")

# Programs and tests run under Wine in a prefix of the build's own (scripts/wine.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR "${_vek_source_dir}/scripts/wine.sh;${VEK_MINGW_TRIPLE}" CACHE STRING
    "Runs the programs the build makes")
