#!/usr/bin/env bash
# Starts a headless KDE compositor (kwin_wayland with XWayland) on a private session bus, runs
# Tunelet in it through XWayland with the info window shown, lets another program take the
# focus and prints whether the info window is still on screen.
# usage: bench/desktops/kwin-info-window.sh PATH-TO-TUNELET
set -euo pipefail
tunelet=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 0700 "$work/runtime" "$work/config" "$work/home"
printf '[MainWindow]\nShowInfo=1\nLeft=100\nTop=100\n' >"$work/config/tunelet.ini"
# The packaged binary carries a file capability that a container may not grant; a copy has none.
cp /usr/bin/kwin_wayland "$work/kwin_wayland"

cat >"$work/inside.sh" <<INSIDE
#!/usr/bin/env bash
set -u
# The compositor keeps only what its session writes to standard error.
exec 1>&2
export QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" TUNELET_AUDIO_DRIVER=file
export TUNELET_AUDIO_FILE="$work/out.wav"
"$tunelet" >"$work/tunelet.log" 2>&1 &
app=\$!
for _ in \$(seq 100); do
    windows=\$(xdotool search --onlyvisible --pid \$app 2>/dev/null | wc -l)
    [[ \$windows -ge 2 ]] && break
    sleep 0.1
done
info=""
for w in \$(xdotool search --onlyvisible --pid \$app); do
    [[ "\$(xdotool getwindowname \$w)" == "Tunelet 2.02" ]] || info=\$w
done
echo "info window before: \$(xwininfo -id \$info | sed -n 's/.*Map State: //p')"
xmessage -geometry +600+400 other &
other=\$!
sleep 1
timeout 5 xdotool windowactivate \$(xdotool search --onlyvisible --pid \$other | head -1) || true
sleep 1
echo "active window: \$(xdotool getactivewindow getwindowname)"
echo "info window after another program took the focus: \$(xwininfo -id \$info | sed -n 's/.*Map State: //p')"
kill \$other \$app
INSIDE
chmod +x "$work/inside.sh"
XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" timeout 60 dbus-run-session -- \
    "$work/kwin_wayland" --virtual --xwayland --socket tunelet-kwin --width 1280 --height 800 \
    --exit-with-session "$work/inside.sh" >"$work/kwin.log" 2>&1 || true
grep "^info window\|^active window" "$work/kwin.log"
