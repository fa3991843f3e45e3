# 32-bit Windows with Debian's mingw-w64 cross compiler. SSE2 maths, as the x86_64 build does:
# the x87 unit's wider intermediates change float results.
set(VEK_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
