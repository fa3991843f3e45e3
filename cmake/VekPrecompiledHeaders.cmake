# Precompiled headers: the headers that most sources of a target include are parsed once for
# the target instead of once for each of its sources. Sources include what they use all the
# same; the precompiled header only comes first.

# The standard headers most of the tree's sources include.
set(VEK_COMMON_HEADERS <algorithm> <cmath> <cstdint> <cstring> <filesystem> <memory> <string>
    <string_view> <vector>)

# vek_precompile_headers(<target> [<header>...]): the common headers and the given ones,
# precompiled for the target.
function(vek_precompile_headers target)
  target_precompile_headers(${target} PRIVATE ${VEK_COMMON_HEADERS} ${ARGN})
endfunction()

# vek_precompile_test_headers(<target>): GoogleTest and the common headers, precompiled for a
# test program. Each program has its own: GCC takes a precompiled header only where every macro
# it was made with is defined alike, and the programs define different ones (the paths of the
# files they test).
function(vek_precompile_test_headers target)
  vek_precompile_headers(${target} <gtest/gtest.h> <fstream> <functional>)
endfunction()
