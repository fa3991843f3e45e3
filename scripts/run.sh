#!/usr/bin/env bash
# Builds everything (normal build) and runs the vek command with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
exec build/default/tools/vek/vek "$@"
