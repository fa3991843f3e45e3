#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) and runs them against the seed
# corpora that the library's writers make.
#
#   scripts/fuzz.sh --smoke                    each target a few seconds, as many at once as
#                                              there are processors (part of the test suite)
#   scripts/fuzz.sh --long [SECONDS] [TARGET]  each target (or the named ones) SECONDS (default
#                                              600) on FUZZ_JOBS parallel processes (default 6),
#                                              growing the kept corpus in build/fuzz/corpus;
#                                              with FUZZ_RUNS=N a target stops after N executions
#                                              if that comes first
#   scripts/fuzz.sh --coverage [TARGET...]     runs the kept corpus and the seeds of each target
#                                              once in a coverage build (build/fuzzcov) and
#                                              reports the lines reached in the library's files
#
# A finding stops the run with the fuzzer's report (with --long, an input that ran out of memory
# or time stops it once its target's run is over); its input is left in build/fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
case "$mode" in
--smoke) seconds=${FUZZ_SMOKE_SECONDS:-3}; shift ;;
--long) shift; seconds=${1:-600}; [[ $# -gt 0 ]] && shift ;;
--coverage) shift ;;
*) echo "usage: $0 --smoke | --long [SECONDS] [TARGET...] | --coverage [TARGET...]" >&2; exit 2 ;;
esac

packages=(clang-14 libclang-rt-14-dev cmake ninja-build libicu-dev libfreetype-dev libpng-dev
    libjpeg62-turbo-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev)
[[ "$mode" == --coverage ]] && packages+=(llvm-14)
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
if ((${#missing[@]} > 0)); then
    echo "installing: ${missing[*]}"
    sudo=()
    ((EUID != 0)) && sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

build=build/fuzz
coverage=OFF
if [[ "$mode" == --coverage ]]; then
    build=build/fuzzcov
    coverage=ON
fi
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DVEK_FUZZ_COVERAGE=$coverage -DVEK_WERROR=ON >/dev/null
cmake --build "$build"

rm -rf "$build/seeds"
# An instrumented seed writer leaves its own profile, kept out of the way.
LLVM_PROFILE_FILE="$build/seedwriter.profraw" "$build/vek_fuzzseeds" "$build/seeds"

targets=("$@")
if ((${#targets[@]} == 0)); then
    for program in "$build"/fuzz_*; do
        targets+=("${program##*/fuzz_}")
    done
fi

for target in "${targets[@]}"; do
    [[ -x "$build/fuzz_$target" ]] || { echo "no fuzz target $target" >&2; exit 2; }
done

# The sandbox folders of the targets are written for every input: keep them in memory.
if [[ -d /dev/shm && -w /dev/shm ]]; then
    export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

if [[ "$mode" == --coverage ]]; then
    mkdir -p "$build/report"
    for target in "${targets[@]}"; do
        program="$build/fuzz_$target"
        profiles="$build/profiles/$target"
        rm -rf "$profiles"
        mkdir -p "$profiles" "build/fuzz/corpus/$target"
        LLVM_PROFILE_FILE="$profiles/%p.profraw" "$program" -runs=0 \
            "build/fuzz/corpus/$target" "$build/seeds/$target" >"$profiles/run.log" 2>&1
        llvm-profdata-14 merge -sparse "$profiles"/*.profraw -o "$profiles/merged.profdata"
        report="$build/report/$target.txt"
        llvm-cov-14 report "$program" -instr-profile="$profiles/merged.profdata" \
            -ignore-filename-regex='/(fuzz|tests)/|_test\.cpp$|^/usr/' >"$report"
        # Columns: file, regions, missed, cover, functions, missed, executed, lines, missed, ...
        awk -v target="$target" '
            $1 ~ /\.(cpp|h)$/ && $9 < $8 {
                files++; lines += $8; missed += $9
                reached = reached sprintf("  %-36s %5d of %5d lines\n", $1, $8 - $9, $8)
            }
            END {
                printf "coverage %s: %d of %d lines (%.1f%%) in the %d library files it reaches\n",
                       target, lines - missed, lines, lines ? 100 * (lines - missed) / lines : 0, files
                printf "%s", reached
            }
        ' "$report"
    done
    echo "per-file reports: $build/report"
    exit 0
fi

limits=(-rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10 -dict=fuzz/vek.dict)
mkdir -p "$build/findings"

# fuzz TARGET: fuzzes one target, its progress on standard output; fails on a finding.
fuzz() {
    local target=$1
    local program="$build/fuzz_$target"
    local corpus="$build/corpus/$target"
    local log="$build/findings/$target.log"
    local runner
    mkdir -p "$corpus"
    if [[ "$mode" == --smoke ]]; then
        runner=(-max_total_time="$seconds")
    else
        runner=(-fork="${FUZZ_JOBS:-6}" -max_total_time="$seconds")
        [[ -n "${FUZZ_RUNS:-}" ]] && runner+=(-runs="$FUZZ_RUNS")
    fi
    echo "fuzz $target: ${seconds}s"
    if ! "$program" "${limits[@]}" "${runner[@]}" -artifact_prefix="$build/findings/$target-" \
        "$corpus" "$build/seeds/$target" >"$log" 2>&1; then
        awk '/ERROR:|runtime error:|Test unit written/ { shown = 1 } shown' "$log" >&2
        echo "fuzz $target: finding, see $build/findings" >&2
        return 1
    fi
    { grep -E '^#[0-9]+:? ' "$log" | tail -1; grep -E '^Done ' "$log" | tail -1; } || true
    # Forked workers go on past inputs that ran out of memory or time: findings all the same.
    local ooms timeouts
    read -r ooms timeouts < <(grep -E '^#[0-9]+: ' "$log" | tail -1 |
        sed -nE 's|.*oom/timeout/crash: ([0-9]+)/([0-9]+)/.*|\1 \2|p') || true
    if ((${ooms:-0} + ${timeouts:-0} > 0)); then
        echo "fuzz $target: $ooms inputs ran out of memory, $timeouts out of time; see $build/findings" >&2
        return 1
    fi
}

if [[ "$mode" == --long ]]; then
    for target in "${targets[@]}"; do
        fuzz "$target" || exit 1
    done
    exit 0
fi

# The smoke runs are single processes of fixed length: as many at once as there are processors,
# each one's report shown once it is over.
failed=0
running=()
finish() {
    local target=${running[0]}
    running=("${running[@]:1}")
    wait "${pids[$target]}" || failed=1
    cat "$build/findings/$target.out"
}
declare -A pids
for target in "${targets[@]}"; do
    fuzz "$target" >"$build/findings/$target.out" 2>&1 &
    pids[$target]=$!
    running+=("$target")
    ((${#running[@]} >= $(nproc))) && finish
done
while ((${#running[@]} > 0)); do
    finish
done
exit $failed
