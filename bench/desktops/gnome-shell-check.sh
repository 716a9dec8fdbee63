#!/usr/bin/env bash
# Starts a headless GNOME Shell (Wayland, with XWayland) on private buses, runs Tunelet in it
# through XWayland and prints what the desktop does with its windows: Hide with no tray, the
# info window while another program has the focus, and where the playlist editor opens. It leaves
# the overview the shell starts in first: while that is up no window comes forward.
# usage: bench/desktops/gnome-shell-check.sh PATH-TO-TUNELET
set -euo pipefail
tunelet=$(realpath "$1")
source "$(dirname "$0")/headless-gnome.sh"
printf '[MainWindow]\nShowInfo=1\nLeft=100\nTop=100\n[PLEditor]\nLeft=600\nTop=120\n' \
    >"$work/config/tunelet.ini"

# The shell asks the system bus for the login manager; a private bus without one will do.
start_bus system-bus
start_bus session-bus
export DBUS_SYSTEM_BUS_ADDRESS=$(head -1 "$work/system-bus")
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/session-bus")
start_gnome_shell
echo "GNOME Shell $(gnome-shell --version | grep -o '[0-9.]*$') on XWayland $DISPLAY"
leave_overview

start_tunelet() {
    run_tunelet
    face=""
    for _ in $(seq 100); do
        face=$(xdotool search --onlyvisible --name '^Tunelet 2.02$' 2>/dev/null | head -1) && [[ -n $face ]] && break
        sleep 0.1
    done
    sleep 1
    info=""
    for w in $(xdotool search --onlyvisible --pid $app); do
        [[ $w == "$face" ]] || info=$w
    done
}
state() { xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p'; }
mapstate() { xwininfo -id "$1" | sed -n 's/.*Map State: //p'; }
position() { xdotool getwindowgeometry "$1" | sed -n 's/.*Position: \([0-9,-]*\).*/\1/p'; }

# The menu opens with nothing selected: Down reaches About, then Playlist..., Information, Lyrics,
# Hide.
menu_item() {
    local downs=$1
    xdotool mousemove --window "$face" 75 40 click 3
    sleep 1
    for _ in $(seq "$downs"); do xdotool key Down; done
    xdotool key Return
    sleep 1
}
start_tunelet
echo "face at $(position $face), info window at $(position $info)"
xmessage -geometry +700+500 other 2>/dev/null &
other=$!
pids+=($other)
sleep 1
xdotool windowactivate "$(xdotool search --onlyvisible --pid $other | head -1)" 2>/dev/null || true
sleep 1
echo "info window while another program has the focus: $(mapstate $info)"
kill $other

menu_item 5
echo "after Hide with no tray: face $(state $face), $(mapstate $face)"
wmctrl -i -a "$face" || true
sleep 1
echo "after the pager activates it: face $(state $face)"
# What else brings it back: gnome-raise-check.sh.
kill $app

# A fresh start for the editor: the face is minimised now.
start_tunelet
known=$(xdotool search --onlyvisible --pid $app | sort)
menu_item 2
editor=$(comm -13 <(echo "$known") <(xdotool search --onlyvisible --pid $app | sort) | head -1)
echo "playlist editor at $(position $editor) (saved 600,120)"
start=$(position $editor)
xdotool mousemove --window "$editor" 5 300 mousedown 1 mousemove_relative 30 20 \
    mousemove_relative 30 20 mouseup 1
sleep 1
echo "editor after a drag by (60, 40): $(position $editor), from $start"
