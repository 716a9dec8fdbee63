#!/usr/bin/env bash
# Time from exec to the first window mapped, for Tunelet and for a bare Qt window, under a
# private Xvfb: prints each program's median, lowest and highest over the runs, in ms.
# usage: first-window-time.sh [--runs N] PROGRAM [ARGS...]
# Environment passes through, so TUNELET_AUDIO_DRIVER or TUNELET_SOUNDFONT choose what the
# engine starts with. Needs Xvfb, a C compiler with libxcb and Qt 6's development files.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=15
if [[ ${1:-} == --runs ]]; then
    runs=$2
    shift 2
fi
(($# > 0)) || { echo "usage: $0 [--runs N] PROGRAM [ARGS...]" >&2; exit 2; }

work=$(mktemp -d /tmp/tunelet-first-window-XXXXXX)
cleanup() {
    [[ -n ${xvfb:-} ]] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cc -O2 -o "$work/first-window" "$here/first-window.c" $(pkg-config --cflags --libs xcb)
c++ -O2 -fPIC -o "$work/bare-window" "$here/bare-window.cpp" \
    $(pkg-config --cflags --libs Qt6Widgets)

# The server picks a free display itself: a guessed number may be another session's server.
# Without -noreset it starts over whenever its last client leaves, and the next run finds none.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && DISPLAY=:$(<"$work/display") && xdpyinfo >/dev/null 2>&1 && break
    sleep 0.05
done
export DISPLAY
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"

measure() {
    local label=$1
    shift
    "$work/first-window" "$@" >/dev/null 2>&1 # the first run warms the page cache
    for _ in $(seq "$runs"); do
        "$work/first-window" "$@" 2>/dev/null
    done | sort -n | awk -v label="$label" '{ v[NR] = $1 }
        END { printf "%-28s median %6.1f ms  (lowest %6.1f, highest %6.1f, %d runs)\n",
                     label, v[int((NR + 1) / 2)], v[1], v[NR], NR }'
}
measure "bare Qt window" "$work/bare-window"
measure "$(basename "$1")" "$@"
