#!/usr/bin/env bash
# Starts a headless GNOME Shell with the AppIndicator extension (Debian's
# gnome-shell-extension-appindicator) on private buses, runs Tunelet in it through XWayland and
# prints what the extension's tray sees: the item registered, Hide withdrawing the face, and the
# item's Activate and ContextMenu, called as the extension calls them, with their answer times.
# usage: bench/desktops/gnome-appindicator-check.sh PATH-TO-TUNELET
set -euo pipefail
tunelet=$(realpath "$1")
work=$(mktemp -d)
pids=()
# Each helper runs in a process group of its own, so what the shell starts ends with it.
cleanup() {
    for pid in "${pids[@]}"; do
        kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true
    done
    # The accessibility bus the shell has started goes its own way: end what runs in this
    # session's runtime folder.
    for environ in /proc/[0-9]*/environ; do
        if tr '\0' '\n' <"$environ" 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$work/runtime"; then
            pid=${environ#/proc/}
            kill "${pid%/environ}" 2>/dev/null || true
        fi
    done 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 0700 "$work/runtime" "$work/config" "$work/home"
mkdir -p "$work/home/.config/glib-2.0/settings"
printf "[org/gnome/shell]\nenabled-extensions=['ubuntu-appindicators@ubuntu.com']\n" \
    >"$work/home/.config/glib-2.0/settings/keyfile"
printf '[MainWindow]\nLeft=100\nTop=100\n' >"$work/config/tunelet.ini"

start_bus() {
    setsid dbus-daemon --session --nofork --print-address=1 >"$work/$1" 2>/dev/null &
    pids+=($!)
    for _ in $(seq 50); do [[ -s "$work/$1" ]] && break; sleep 0.1; done
}
# The shell asks the system bus for the login manager; a private bus without one will do.
start_bus system-bus
start_bus session-bus
export DBUS_SYSTEM_BUS_ADDRESS=$(head -1 "$work/system-bus")
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/session-bus")
GSETTINGS_BACKEND=keyfile XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" \
    setsid gnome-shell --headless --wayland --virtual-monitor 1280x800 >"$work/shell.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    grep -q "Using public X11 display" "$work/shell.log" && break
    sleep 0.2
done
export DISPLAY=$(grep -o "Using public X11 display :[0-9]*" "$work/shell.log" | grep -o ":[0-9]*")
sleep 2
export XAUTHORITY=$(ls "$work"/runtime/.mutter-Xwaylandauth.* | head -1)

QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    TUNELET_AUDIO_DRIVER=file TUNELET_AUDIO_FILE="$work/out.wav" "$tunelet" >"$work/tunelet.log" 2>&1 &
pids+=($!)
sleep 3
watcher=(--dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher)
items=$(gdbus call --session "${watcher[@]}" --method org.freedesktop.DBus.Properties.Get \
    org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems)
echo "items registered with the extension: $items"
item=$(echo "$items" | grep -o "':[0-9.]*@" | tr -d "'@" | head -1)
face=$(xdotool search --onlyvisible --name '^Tunelet 2.02$' | head -1)
mapstate() { xwininfo -id "$face" | sed -n 's/.*Map State: //p'; }

xdotool mousemove --window "$face" 75 40 click 3
sleep 1
xdotool key Down Down Down Down Return
sleep 1
echo "after Hide: face $(mapstate)"
timed_call() {
    local started=$(date +%s%N)
    gdbus call --session --dest "$item" --object-path /StatusNotifierItem \
        --method "org.kde.StatusNotifierItem.$1" 0 0 >/dev/null
    echo "$1 answered in $((($(date +%s%N) - started) / 1000000)) ms"
}
timed_call Activate
sleep 1
echo "after one Activate: face $(mapstate)"
timed_call ContextMenu
echo "menu exported at $(gdbus call --session --dest "$item" --object-path /StatusNotifierItem \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Menu)"
