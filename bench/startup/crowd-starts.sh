#!/usr/bin/env bash
# Starts Tunelet many times, a crowd at once, on a machine kept busy, under a private Xvfb: each
# start is a user of its own (home, settings, runtime folder), so each must show its face. Prints
# how many did within 30 s, and for each that did not, its exit status and what it said.
# usage: crowd-starts.sh [--starts N] [--at-once N] [--busy N] PROGRAM
set -euo pipefail
starts=200 at_once=12 busy=20
while [[ ${1:-} == --* ]]; do
    case $1 in
    --starts) starts=$2 ;;
    --at-once) at_once=$2 ;;
    --busy) busy=$2 ;;
    *) echo "usage: $0 [--starts N] [--at-once N] [--busy N] PROGRAM" >&2; exit 2 ;;
    esac
    shift 2
done
(($# == 1)) || { echo "usage: $0 [--starts N] [--at-once N] [--busy N] PROGRAM" >&2; exit 2; }
program=$(realpath "$1")

work=$(mktemp -d /tmp/tunelet-crowd-XXXXXX)
pids=()
cleanup() {
    ((${#pids[@]})) && kill "${pids[@]}" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

display=:$((200 + RANDOM % 500))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.05
done
for _ in $(seq "$busy"); do
    sh -c 'while :; do :; done' &
    pids+=($!)
done

# One start: its face mapped within 30 s, then it is ended. Prints nothing when it showed.
start_one() {
    local n=$1 home=$work/user-$1
    mkdir -p "$home/.config" "$home/run"
    chmod 700 "$home/run"
    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run \
        DBUS_SESSION_BUS_ADDRESS=disabled: TUNELET_AUDIO_DRIVER=file TUNELET_AUDIO_FILE=/dev/null \
        "$program" >"$home/out" 2>&1 &
    local pid=$!
    # A search can fail on a window another start just closed: it is asked again.
    local deadline=$((SECONDS + 30))
    while ((SECONDS < deadline)) && kill -0 "$pid" 2>/dev/null; do
        if xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; then
            kill "$pid" 2>/dev/null
            wait "$pid" 2>/dev/null || true
            return
        fi
        sleep 0.1
    done
    local status=running
    if kill -0 "$pid" 2>/dev/null; then
        kill -9 "$pid"
    else
        wait "$pid" && status=0 || status=$?
    fi
    echo "start $n: no face within 30 s (status $status): $(tr '\n' ' ' <"$home/out")"
}

started=$(date +%s.%N)
for n in $(seq "$starts"); do
    start_one "$n" >>"$work/failures" &
    (($(jobs -rp | wc -l) >= at_once + busy + 1)) && wait -n
done
for job in $(jobs -rp); do
    [[ " ${pids[*]} " == *" $job "* ]] || wait "$job" || true
done
failed=$(wc -l <"$work/failures")
printf '%d of %d starts showed their face (%d at once, %d busy processes, load %s), in %.0f s\n' \
    $((starts - failed)) "$starts" "$at_once" "$busy" "$(cut -d' ' -f1 /proc/loadavg)" \
    "$(echo "$(date +%s.%N) - $started" | bc)"
cat "$work/failures"
