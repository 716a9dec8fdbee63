#!/usr/bin/env bash
# Time to Tunelet's first window on a private session bus, without a status-notifier watcher and
# with one that has hung (it holds the watcher's name and answers nothing), through
# first-window-time.sh: the two should match. Prints each case's median, lowest and highest.
# usage: hung-tray-host-time.sh [--runs N] TUNELET [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
watcher=$here/../../tests/e2e/status_notifier_host.py
pids=()
cleanup() { ((${#pids[@]} == 0)) || kill "${pids[@]}" 2>/dev/null || true; }
trap cleanup EXIT

address=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"${TMPDIR:-/tmp}/hung-tray-bus.$$")
pids+=("$(cat "${TMPDIR:-/tmp}/hung-tray-bus.$$")")
rm -f "${TMPDIR:-/tmp}/hung-tray-bus.$$"
export DBUS_SESSION_BUS_ADDRESS=$address

echo "no watcher on the bus:"
"$here/first-window-time.sh" "$@" | tail -n 1
coproc hung { exec /usr/bin/python3 -B "$watcher" --silent; }
pids+=("$hung_PID")
read -r ready <&"${hung[0]}"
[[ $ready == ready ]] || { echo "the silent watcher did not start" >&2; exit 1; }
echo "a watcher that never answers:"
"$here/first-window-time.sh" "$@" | tail -n 1
