#!/usr/bin/env bash
# How loud the engine plays: renders each MIDI file offline with tunelet-render and prints sox's
# peak and RMS level of the whole render, in dBFS, one file a line, then the loudest peak.
#
# usage: loudness.sh RENDER_TOOL [--soundfont SF2] FILE.mid...
# Needs sox. Renders three files at a time into a temporary folder.
set -euo pipefail
render=$1
shift
options=()
if [[ ${1:-} == --soundfont ]]; then
    options=(--soundfont "$2")
    shift 2
fi
folder=$(mktemp -d /tmp/tunelet-loudness-XXXXXX)
trap 'rm -rf "$folder"' EXIT

measure() {
    local file=$1 wave
    wave=$folder/$(basename "$file").wav
    "$render" "$file" "$wave" "${options[@]}" >/dev/null 2>&1 || { echo "failed $file"; return; }
    sox "$wave" -n stats 2>&1 |
        awk -v name="$(basename "$file")" '/^Pk lev dB/ { peak = $4 } /^RMS lev dB/ { rms = $4 }
             END { printf "%7.2f %7.2f  %s\n", peak, rms, name }'
    rm -f "$wave"
}
export -f measure
export render folder
export OPTIONS="${options[*]}"

printf '%7s %7s  %s\n' "peak" "RMS" "file (dBFS, whole render)"
printf '%s\n' "$@" | xargs -P 3 -I{} bash -c 'options=($OPTIONS); measure "$1"' _ {} |
    sort -k1,1 -n -r | tee "$folder/table"
awk '$1 != "failed" && $1 != "-inf" && ($1 > loudest || !seen++) { loudest = $1; name = $3 }
     END { printf "loudest peak %.2f dBFS (%s)\n", loudest, name }' "$folder/table"
