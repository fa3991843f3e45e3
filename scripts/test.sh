#!/usr/bin/env bash
# Builds and runs the whole test suite: the normal build, the sanitizer build, a short fuzzing
# run and the 32-bit Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --workflow --preset default
cmake --workflow --preset asan
scripts/fuzz.sh --smoke
scripts/test-windows.sh
