#!/usr/bin/env bash
# Builds the Debian package of the build tree, checks it with lintian, unpacks it into a temporary root and
# starts the unpacked program with its software keyboards under the test run's X server: it must find its
# skins through the installed layout, keep its settings under $XDG_CONFIG_HOME/fenwarde and show its window.
set -euo pipefail
build=$1

for tool in cpack lintian dpkg-deb xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "package test: $tool is missing" >&2
        exit 1
    fi
done
if [ -z "${DISPLAY:-}" ]; then
    echo "package test: needs an X display (run it under xvfb-run)" >&2
    exit 1
fi

work=$(mktemp -d)
program_pid=""
cleanup() {
    if [ -n "$program_pid" ]; then
        kill "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Polls a condition every 100 ms for at most the given number of seconds.
wait_for() {
    local seconds=$1
    shift
    local tries=$((seconds * 10))
    while ! "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    exit 1
}
deb=$(ls "$work"/out/fenwarde_*.deb)
echo "package: $(basename "$deb")"

lintian --fail-on error --tag-display-limit 0 "$deb"

dpkg-deb -x "$deb" "$work/root"
root=$work/root
for file in usr/bin/fenwarde usr/bin/fenwarde-tool usr/share/fenwarde/skins/skin_main.ini \
    usr/lib/udev/rules.d/70-fenwarde.rules usr/share/applications/fenwarde.desktop \
    etc/xdg/autostart/fenwarde.desktop usr/share/icons/hicolor/48x48/apps/fenwarde.png \
    usr/share/man/man1/fenwarde.1.gz usr/share/man/man1/fenwarde-tool.1.gz usr/share/doc/fenwarde/copyright; do
    if [ ! -e "$root/$file" ]; then
        echo "package test: the package lacks /$file" >&2
        exit 1
    fi
done
grep -qx 'Exec=fenwarde Hide' "$root/etc/xdg/autostart/fenwarde.desktop"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6'

mkdir -p "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
env -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    "$root/usr/bin/fenwarde" Simulate >"$work/program.log" 2>&1 &
program_pid=$!

window_is_up() { xdotool search --onlyvisible --name 'Norvaltide Fenwarde gaming keyboard' >/dev/null 2>&1; }
settings_are_written() { compgen -G "$work/config/fenwarde/*" >/dev/null; }
if ! wait_for 30 window_is_up; then
    echo "package test: the unpacked program's window did not come up" >&2
    cat "$work/program.log" >&2
    exit 1
fi
if ! wait_for 30 settings_are_written; then
    echo "package test: nothing was written under \$XDG_CONFIG_HOME/fenwarde" >&2
    exit 1
fi
if [ -e "$root/usr/bin/config" ]; then
    echo "package test: the installed program wrote settings beside itself" >&2
    exit 1
fi
kill -0 "$program_pid"
echo "package test: passed"
