#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy (bugprone, performance) over the library, the
# plug-ins and the vek command, on the compile commands of the default build, one process per
# processor (TIDY_JOBS sets how many). Prints the findings and how long it took; fails when there
# is any finding. Arguments, if any, are the source files to check instead of all of them.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset default -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
# Generated sources (embedded resources, product pictures) exist once the build has run.
cmake --build --preset default

sources() {
    if (($# > 0)); then
        printf '%s\n' "$@"
        return
    fi
    jq -r '.[].file' build/default/compile_commands.json |
        grep -E "^$PWD/(vek|plugins|tools)/.*\.cpp$" | sort -u
}

# clang-tidy counts the warnings it hides in system headers on stderr (processes running side by
# side may split such a line); only the rest is shown.
unhidden() {
    grep -Ev '^[0-9]* ?warnings? (generated|treated as errors)\.$' >&2 || true
}

TIMEFORMAT='clang-tidy: %1R s, %1U s user and %1S s system CPU time'
status=0
time sources "$@" |
    xargs -d '\n' -n 1 -P "${TIDY_JOBS:-$(nproc)}" clang-tidy-14 --quiet -p build/default \
        --header-filter="^$PWD/(vek|plugins|tools)/" 2> >(unhidden) ||
    status=$?
if ((status != 0)); then
    echo "clang-tidy: findings above" >&2
fi
exit $((status != 0))
