#!/usr/bin/env bash
# Starts a headless GNOME Shell (Wayland, with XWayland) on private buses, runs Tunelet in it
# through XWayland and prints what the desktop does with its windows: Hide with no tray, the
# info window while another program has the focus, and where the playlist editor opens.
# usage: bench/desktops/gnome-shell-check.sh PATH-TO-TUNELET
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
printf '[MainWindow]\nShowInfo=1\nLeft=100\nTop=100\n[PLEditor]\nLeft=600\nTop=120\n' \
    >"$work/config/tunelet.ini"

# The shell asks the system bus for the login manager; a private bus without one will do.
setsid dbus-daemon --session --nofork --print-address=1 >"$work/system-bus" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [[ -s "$work/system-bus" ]] && break; sleep 0.1; done
export DBUS_SYSTEM_BUS_ADDRESS=$(head -1 "$work/system-bus")
XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" setsid dbus-run-session -- \
    gnome-shell --headless --wayland --virtual-monitor 1280x800 >"$work/shell.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    grep -q "Using public X11 display" "$work/shell.log" && break
    sleep 0.2
done
export DISPLAY=$(grep -o "Using public X11 display :[0-9]*" "$work/shell.log" | grep -o ":[0-9]*")
sleep 2
export XAUTHORITY=$(ls "$work"/runtime/.mutter-Xwaylandauth.* | head -1)
echo "GNOME Shell $(gnome-shell --version | grep -o '[0-9.]*$') on XWayland $DISPLAY"

start_tunelet() {
    QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
        TUNELET_AUDIO_DRIVER=file TUNELET_AUDIO_FILE="$work/out.wav" "$tunelet" >"$work/tunelet.log" 2>&1 &
    app=$!
    pids+=($app)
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

# The menu opens with nothing selected: Down reaches About, then Playlist..., Information, Hide.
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

menu_item 4
echo "after Hide with no tray: face $(state $face), $(mapstate $face)"
wmctrl -i -a "$face" || true
sleep 1
echo "after the pager activates it: face $(state $face)"
xdotool windowmap "$face" || true
sleep 1
echo "after a map request: face $(state $face)"
QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" "$tunelet" \
    >/dev/null 2>&1 || true
sleep 1
echo "after a second start raised it: face $(state $face)"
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
