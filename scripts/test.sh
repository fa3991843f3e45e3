#!/usr/bin/env bash
# Builds and runs the whole test suite: the formatting check, the normal build (GCC) and the
# sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer) with every test, the threaded
# tests of the library and the engine under ThreadSanitizer, a Release build with clang and its
# tests, a short fuzzing run and the suites of the 32-bit and 64-bit Windows builds under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
scripts/format.sh
cmake --workflow --preset default
cmake --workflow --preset asan
cmake --workflow --preset tsan
cmake --workflow --preset clang
scripts/fuzz.sh --smoke
scripts/test-windows.sh
