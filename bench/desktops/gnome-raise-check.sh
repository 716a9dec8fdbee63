#!/usr/bin/env bash
# Starts a headless GNOME Shell on private buses and prints whether a minimised face comes back,
# for a face on XWayland and for a Wayland one: after a second start from a script (no token),
# after a second start the shell launches from the desktop entry (with the shell's own startup
# id, as the file manager or the dash launch it), after a plain MPRIS Raise, and after the
# shell's media controls raise the player (they activate the app of its DesktopEntry); and
# whether each launch ended. The shell starts in its overview, which holds every window request:
# the check shows that once, then leaves the overview as a user would.
# Needs Debian's gnome-shell, xwayland (without it the shell's X display never answers),
# x11-utils and xdotool.
# usage: bench/desktops/gnome-raise-check.sh PATH-TO-TUNELET
set -euo pipefail
tunelet=$(realpath "$1")
source "$(dirname "$0")/headless-gnome.sh"
entry=example.tunelet.Tunelet
mkdir -p "$work/data/applications"
export XDG_DATA_DIRS="$work/data:/usr/local/share:/usr/share"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
export TUNELET_AUDIO_DRIVER=file TUNELET_AUDIO_FILE="$work/out.wav"

# The build's desktop entry, its Exec a start in the face's platform and the check's folders.
sed "s|^Exec=[^ ]*|Exec=$work/start|" "$(dirname "$tunelet")/desktop/$entry.desktop" \
    >"$work/data/applications/$entry.desktop"
use_platform() {
    printf '#!/bin/sh\nenv | grep -E "^(DESKTOP_STARTUP_ID|XDG_ACTIVATION_TOKEN)=" >"%s"\n' \
        "$work/token" >"$work/start"
    printf 'exec env QT_QPA_PLATFORM=%s "%s" "$@" >>"%s" 2>&1\n' "$1" "$tunelet" \
        "$work/tunelet.log" >>"$work/start"
    chmod +x "$work/start"
}

# The entry names its start: it is there before the shell reads the entry.
use_platform xcb
start_bus system-bus
start_bus session-bus
export DBUS_SYSTEM_BUS_ADDRESS=$(head -1 "$work/system-bus")
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/session-bus")
start_gnome_shell
export WAYLAND_DISPLAY=wayland-0
echo "GNOME Shell $(gnome-shell --version | grep -o '[0-9.]*$'), XWayland $DISPLAY, Wayland $WAYLAND_DISPLAY"

face='global.display.list_all_windows().find(w => w.get_title() === "Tunelet 2.02")'
# usage: wait_for JS-CONDITION — polls the shell for up to 5 s; prints how long it took or "no".
wait_for() {
    local started=$(date +%s%N)
    for _ in $(seq 50); do
        if [[ $(shell_eval "String(Boolean($1))") == true ]]; then
            echo "yes, in $((($(date +%s%N) - started) / 1000000)) ms"
            return
        fi
        sleep 0.1
    done
    echo "no"
}
# The start the entry runs leaves its token (or none) in the work folder.
launch_from_entry() {
    rm -f "$work/token"
    shell_eval "const ctx = global.create_app_launch_context(
        global.display.get_current_time_roundtrip(), -1);
        imports.gi.Shell.AppSystem.get_default().lookup_app('$entry.desktop')
            .get_app_info().launch([], ctx)" >/dev/null
    for _ in $(seq 50); do [[ -e "$work/token" ]] && break; sleep 0.1; done
}
launch_token() { cut -d= -f1 "$work/token" | grep . || echo none; }
minimise() {
    shell_eval "$face.minimize()" >/dev/null
    echo "  minimised: $(wait_for "$face?.minimized")"
}
back() { echo "  $1: face back: $(wait_for "$face && !$face.minimized")"; }
sequences='imports.gi.Shell.WindowTracker.get_default().get_startup_sequences().length'

for platform in xcb wayland; do
    use_platform "$platform"
    echo "face on $platform, started from the entry"
    launch_from_entry
    echo "  shown: $(wait_for "$face")"
    echo "  client: $(shell_eval "['Wayland', 'X11'][$face.get_client_type()]"), its start's token: $(launch_token)"
    echo "  the shell's app for it: $(shell_eval "imports.gi.Shell.WindowTracker.get_default().get_window_app($face).get_id()")"
    echo "  the start's launch ended: $(wait_for "$sequences === 0")"
    if [[ $platform == xcb ]]; then
        echo "  overview up: $(shell_eval 'String(imports.ui.main.overview.visible)')"
        minimise
        "$tunelet" >>"$work/tunelet.log" 2>&1
        back "second start from a script, overview up"
        leave_overview
        echo "  overview left: $(shell_eval 'String(!imports.ui.main.overview.visible)')"
        shell_eval "$face.unminimize()" >/dev/null
    fi
    minimise
    QT_QPA_PLATFORM=$platform "$tunelet" >>"$work/tunelet.log" 2>&1
    back "second start from a script"
    shell_eval "$face.unminimize()" >/dev/null
    minimise
    launch_from_entry
    back "second start from the entry, with the shell's token $(launch_token)"
    echo "  its launch ended: $(wait_for "$sequences === 0")"
    shell_eval "$face.unminimize()" >/dev/null
    minimise
    gdbus call --session --dest org.mpris.MediaPlayer2.tunelet --object-path /org/mpris/MediaPlayer2 \
        --method org.mpris.MediaPlayer2.Raise >/dev/null
    back "MPRIS Raise from a script"
    shell_eval "$face.unminimize()" >/dev/null
    minimise
    # As the shell's media controls raise a player whose DesktopEntry it knows, at a click's time.
    desktop_entry=$(gdbus call --session --dest org.mpris.MediaPlayer2.tunelet \
        --object-path /org/mpris/MediaPlayer2 --method org.freedesktop.DBus.Properties.Get \
        org.mpris.MediaPlayer2 DesktopEntry | cut -d"'" -f2)
    shell_eval "imports.gi.Shell.AppSystem.get_default().lookup_app('$desktop_entry.desktop')
        .activate_full(-1, global.display.get_current_time_roundtrip())" >/dev/null
    back "the shell's media controls raise it"
    gdbus call --session --dest org.mpris.MediaPlayer2.tunelet --object-path /org/mpris/MediaPlayer2 \
        --method org.mpris.MediaPlayer2.Quit >/dev/null
    echo "  closed: $(wait_for "!$face")"
done
