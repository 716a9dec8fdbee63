#!/usr/bin/env bash
# Starts a headless GNOME Shell with the AppIndicator extension (Debian's
# gnome-shell-extension-appindicator) on private buses, runs Tunelet in it through XWayland and
# prints what the extension's tray sees: the item registered, Hide withdrawing the face, and the
# item's Activate and ContextMenu, called as the extension calls them, with their answer times,
# and the menu it is offered, with a dialog of Tunelet's open and without.
# usage: bench/desktops/gnome-appindicator-check.sh PATH-TO-TUNELET
set -euo pipefail
tunelet=$(realpath "$1")
source "$(dirname "$0")/headless-gnome.sh"
mkdir -p "$work/home/.config/glib-2.0/settings"
printf "[org/gnome/shell]\nenabled-extensions=['ubuntu-appindicators@ubuntu.com']\n" \
    >"$work/home/.config/glib-2.0/settings/keyfile"
printf '[MainWindow]\nLeft=100\nTop=100\n' >"$work/config/tunelet.ini"

# The shell asks the system bus for the login manager; a private bus without one will do.
start_bus system-bus
start_bus session-bus
export DBUS_SYSTEM_BUS_ADDRESS=$(head -1 "$work/system-bus")
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/session-bus")
start_gnome_shell env GSETTINGS_BACKEND=keyfile

run_tunelet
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
xdotool key Down Down Down Down Down Return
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
menu=$(gdbus call --session --dest "$item" --object-path /StatusNotifierItem \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Menu |
    grep -o "objectpath '[^']*'" | cut -d"'" -f2)
labels() {
    gdbus call --session --dest "$item" --object-path "$menu" \
        --method com.canonical.dbusmenu.GetLayout 0 "int32 -1" "['label']" |
        grep -o "'label': <'[^']*'>" | wc -l
}
echo "menu items offered: $(labels)"
# While a dialog of Tunelet's is open the tray offers no item (the about box: the menu's first).
xdotool mousemove --window "$face" 75 40 click 3
sleep 1
xdotool key Down Return
sleep 1
echo "menu items offered under the about box: $(labels)"
xdotool key Return
sleep 1
echo "menu items offered once it is closed: $(labels)"
