#!/usr/bin/env bash
# Builds and runs the whole test suite twice: the normal build and the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --workflow --preset default
cmake --workflow --preset asan
scripts/fuzz.sh --smoke
