#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy (bugprone, performance) over the library, the
# plug-ins and the vek command, on the compile commands of the default build. Slow: it is not
# part of the test command. Extra arguments go to run-clang-tidy (a file regex, -j N).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset default -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
# Generated sources (embedded resources, product pictures) exist once the build has run.
cmake --build --preset default
run-clang-tidy-14 -quiet -p build/default -header-filter='^'"$PWD"'/(vek|plugins|tools)/' \
    "$@" "^$PWD/(vek|plugins|tools)/.*\.cpp$"
