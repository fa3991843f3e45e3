#!/usr/bin/env bash
# Runs a program built for Windows under Wine: wine.sh TRIPLE PROGRAM [ARGUMENTS...]
#
# The prefix is the build's own (build/wine, VEK_WINEPREFIX names another), made on first use
# with the null graphics driver, so that windows and dialogs work without a display. The
# compiler's runtime libraries and the dependencies built for TRIPLE are on the search path. A
# crash ends the program instead of waiting for a debugger.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
triple="$1"
shift

export WINEPREFIX="${VEK_WINEPREFIX:-$root/build/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
unset DISPLAY WAYLAND_DISPLAY

if [[ ! -f "$WINEPREFIX/.vek-ready" ]]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    exec 9>"$WINEPREFIX.lock"
    flock 9
    if [[ ! -f "$WINEPREFIX/.vek-ready" ]]; then
        rm -rf "$WINEPREFIX"
        WINEARCH=win64 wineboot --init >/dev/null 2>&1
        wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
        wineserver --wait
        touch "$WINEPREFIX/.vek-ready"
    fi
    exec 9>&-
fi

windows_path() {
    local path="${1//\//\\}"
    printf 'Z:%s' "$path"
}
search=()
for folder in /usr/lib/gcc/"$triple"/*-posix /usr/"$triple"/lib "$root/build/windows-deps/$triple/bin"; do
    [[ -d "$folder" ]] && search+=("$(windows_path "$folder")")
done
WINEPATH="$(IFS=';'; echo "${search[*]}")${WINEPATH:+;$WINEPATH}"
export WINEPATH

exec wine "$@"
