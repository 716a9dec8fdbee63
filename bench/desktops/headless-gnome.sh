# Sourced by the GNOME Shell checks: a private folder for the run, the buses, a headless GNOME
# Shell that shows its XWayland to the check, and Tunelet started in it. Needs Debian's
# gnome-shell, xwayland (without it the shell's X display never answers), wmctrl, x11-utils and
# xdotool.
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

# usage: start_bus NAME — a private bus whose address goes to the file NAME in the work folder.
start_bus() {
    setsid dbus-daemon --session --nofork --print-address=1 >"$work/$1" 2>/dev/null &
    pids+=($!)
    for _ in $(seq 50); do [[ -s "$work/$1" ]] && break; sleep 0.1; done
}

# usage: start_gnome_shell [WRAPPER…] — runs the shell behind the wrapper command given, if any,
# and exports DISPLAY and XAUTHORITY for its XWayland. It runs in unsafe mode, so the checks can
# drive it through org.gnome.Shell.Eval.
start_gnome_shell() {
    XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" setsid "$@" \
        gnome-shell --headless --wayland --unsafe-mode --virtual-monitor 1280x800 \
        >"$work/shell.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        grep -q "Using public X11 display" "$work/shell.log" && break
        sleep 0.2
    done
    export DISPLAY=$(grep -o "Using public X11 display :[0-9]*" "$work/shell.log" | grep -o ":[0-9]*")
    sleep 2
    export XAUTHORITY=$(ls "$work"/runtime/.mutter-Xwaylandauth.* | head -1)
}

# usage: shell_eval JS — what JS comes to in the shell, its quotes taken off.
shell_eval() {
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Eval "$1" | sed -n "s/^(true, '\(.*\)')$/\1/p" | sed 's/^"\(.*\)"$/\1/'
}

# The shell starts in its overview, and while that is up mutter brings no window forward (it
# ignores _NET_ACTIVE_WINDOW): leave it, as a user would.
leave_overview() {
    shell_eval 'imports.ui.main.overview.hide()' >/dev/null
    for _ in $(seq 50); do
        [[ $(shell_eval 'String(imports.ui.main.overview.visible)') == false ]] && return
        sleep 0.1
    done
}

# usage: run_tunelet — starts $tunelet through XWayland, its sound into a file; $app is its pid.
run_tunelet() {
    QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
        TUNELET_AUDIO_DRIVER=file TUNELET_AUDIO_FILE="$work/out.wav" "$tunelet" >"$work/tunelet.log" 2>&1 &
    app=$!
    pids+=($app)
}
