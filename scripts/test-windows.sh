#!/usr/bin/env bash
# Builds the library, its plug-ins, the vek command and the test suite for 32-bit and 64-bit
# Windows with mingw-w64 (build/windows-i686, build/windows-x86_64) and runs each suite under
# Wine, in a prefix of the build's own that runs both (scripts/wine.sh).
# test-windows.sh [TRIPLE...] names the targets when not both are wanted.
# Tests listed in tests/windows-skips.txt are left out, each with its reason printed. Last, the
# default job of the vek command is rendered by the Linux build and by each Windows build, and
# the frames must be the same files (the Linux build, build/default, is made first by the test
# command).
set -euo pipefail
cd "$(dirname "$0")/.."

triples=("$@")
((${#triples[@]} > 0)) || triples=(i686-w64-mingw32 x86_64-w64-mingw32)
scripts/windows-deps.sh "${triples[@]}"

# Starting a process under Wine costs more than most tests do: each test program runs all its
# tests in one process (VEK_TESTS_PER_PROGRAM). GoogleTest's filter leaves the skipped tests of
# the programs out, named as the patterns ^Suite\.name$ name them; CTest's the others.
patterns=()
skips=()
while IFS=$'\t' read -r pattern reason; do
    [[ -z "$pattern" || "$pattern" == \#* ]] && continue
    patterns+=("$pattern")
    name="${pattern#^}"
    name="${name%$}"
    skips+=("${name//\\./.}")
    echo "skipped on Windows: $pattern: $reason"
done <tests/windows-skips.txt
exclude="$(IFS='|'; echo "${patterns[*]}")"
export GTEST_FILTER="-$(IFS=':'; echo "${skips[*]}")"

jobs="$(nproc)"
for triple in "${triples[@]}"; do
    build="build/windows-${triple%%-*}"
    # Optimised at -O1 (the engine's inner loops at -O3, as in every build), which compiles in
    # two thirds of the time of -O2, and without debugging information, which costs a quarter.
    cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$triple.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" \
        -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DVEK_BUILD_BENCH=OFF -DVEK_TESTS_PER_PROGRAM=ON \
        >/dev/null
    cmake --build "$build"
    # Under heavy load Wine now and then loses a test process at start or exit (a page fault in
    # no code of ours, a pool thread that never wakes); a failed test runs again, up to three
    # times, and fails only when it never passes.
    ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 120 \
        --repeat until-pass:3 ${exclude:+-E "$exclude"}
done

# The default job of the Windows command gives the Linux command's frames, byte for byte.
linux_vek=build/default/tools/vek/vek
if [[ ! -x "$linux_vek" ]]; then
    echo "the Linux build's vek command is missing: build the default preset first" >&2
    exit 1
fi
renders=build/windows-render
rm -rf "$renders"
mkdir -p "$renders/linux" "$renders/windows"
(cd "$renders/linux" && "../../../$linux_vek" >/dev/null)
for triple in "${triples[@]}"; do
    (cd "$renders/windows" &&
        ../../../scripts/wine.sh "$triple" "../../windows-${triple%%-*}/bin/vek.exe" >/dev/null)
    frames=("$renders"/linux/out/*.png)
    for frame in "${frames[@]}"; do
        cmp -s "$frame" "$renders/windows/out/${frame##*/}" ||
            { echo "vek render: ${frame##*/} differs between Linux and $triple" >&2; exit 1; }
    done
    echo "vek render: the ${#frames[@]} pictures of the default job are the same on Linux and $triple"
    rm -rf "$renders/windows/out"
done
