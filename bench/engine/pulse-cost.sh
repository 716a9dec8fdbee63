#!/usr/bin/env bash
# What a player costs when it feeds a real sound server: starts a private PulseAudio with a null
# sink (its own runtime folder, so the desktop's server is never touched), runs one player
# against it for a while and prints the share of one core the player's process used, from its
# user and system time in /proc.
#
# usage: pulse-cost.sh [--seconds N] LABEL COMMAND [ARGS...]
#   The command runs with PULSE_SERVER pointing at the private server and
#   TUNELET_AUDIO_DRIVER=pulseaudio and HOME a fresh folder (or PLAYER_HOME). Wrap graphical
#   programs in xvfb-run yourself and name the process to measure in PLAYER_NAME.
# Needs Debian's pulseaudio and pulseaudio-utils.
set -euo pipefail

seconds=30
if [[ ${1:-} == --seconds ]]; then
    seconds=$2
    shift 2
fi
label=$1
shift
(($# > 0)) || { echo "usage: $0 [--seconds N] LABEL COMMAND [ARGS...]" >&2; exit 2; }

runtime=$(mktemp -d /tmp/tunelet-pulse-XXXXXX)
chmod 700 "$runtime"
cleanup() {
    [[ -n ${target:-} ]] && kill "$target" 2>/dev/null || true
    [[ -n ${player:-} ]] && kill "$player" 2>/dev/null || true
    [[ -n ${server:-} ]] && kill "$server" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$runtime"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$runtime HOME=${PLAYER_HOME:-$runtime/home}
mkdir -p "$HOME"
pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --system=no \
    --disallow-exit --log-target=file:"$runtime/pulse.log" \
    --load="module-native-protocol-unix socket=$runtime/native" \
    --load="module-null-sink sink_name=null" --load="module-always-sink" &
server=$!
export PULSE_SERVER=unix:$runtime/native
for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.05
done
pactl info >/dev/null

# Nanoseconds on a processor, summed over the process's threads: finer than /proc/PID/stat's
# clock ticks, which matters for figures of a tenth of a percent.
cpu_nanoseconds() { cat /proc/"$1"/task/*/schedstat | awk '{ sum += $1 } END { printf "%.0f\n", sum }'; }

# Only the command's own descendants count: other programs of that name may run meanwhile.
descendant_named() {
    local child found
    for child in $(pgrep -P "$1"); do
        if [[ $(cat /proc/"$child"/comm 2>/dev/null) == "$2" ]]; then
            echo "$child"
            return
        fi
        found=$(descendant_named "$child" "$2")
        if [[ -n $found ]]; then
            echo "$found"
            return
        fi
    done
    return 0
}

TUNELET_AUDIO_DRIVER=pulseaudio "$@" >"$runtime/player.log" 2>&1 &
player=$!
target=$player
if [[ -n ${PLAYER_NAME:-} ]]; then
    target=""
    for _ in $(seq 200); do
        target=$(descendant_named "$player" "$PLAYER_NAME" || true)
        [[ -n $target ]] && break
        sleep 0.05
    done
fi
[[ -n $target ]] || { echo "$label: the player did not start" >&2; cat "$runtime/player.log" >&2; exit 1; }

# The first seconds are start-up, not the steady cost.
sleep 2
before=$(cpu_nanoseconds "$target")
server_before=$(cpu_nanoseconds "$server")
sleep "$seconds"
after=$(cpu_nanoseconds "$target")
server_after=$(cpu_nanoseconds "$server")
awk -v label="$label" -v used=$((after - before)) -v server=$((server_after - server_before)) \
    -v s="$seconds" 'BEGIN { printf "%-34s %6.2f %% of a core (server %5.2f %%) over %d s\n",
                              label, 100 * used / 1e9 / s, 100 * server / 1e9 / s, s }'
