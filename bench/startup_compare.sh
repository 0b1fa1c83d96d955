#!/usr/bin/env bash
# Start-up time, memory and idle processor use of fenwarde ("Simulate") beside ckb-next, in one Xvfb with a
# window manager and a tray. Run by hand: bench/startup_compare.sh [build folder] [--without-ckb-next]
# It installs ckb-next (a Debian package) for the comparison when it is missing.
set -euo pipefail
build=${1:-build}
program="$(cd "$(dirname "$0")/.." && pwd)/$build/src/app/fenwarde"
compare=1
[ "${2:-}" = "--without-ckb-next" ] && compare=0
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
if [ $compare = 1 ] && ! command -v ckb-next >/dev/null; then
    sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get install -y -qq --no-install-recommends ckb-next >/dev/null
fi

measure() { # name, window-name pattern, command...
    local name=$1 pattern=$2; shift 2
    local start end pid window ticks_before ticks_after hz rss peak
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 &
    pid=$!
    window=""
    for _ in $(seq 1 600); do
        window=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1 || true)
        [ -n "$window" ] && break
        sleep 0.01
    done
    end=$(date +%s%N)
    if [ -z "$window" ]; then
        echo "$name: no window within 6 s"
        kill -0 "$pid" 2>/dev/null || { echo "$name: ended by itself (ckb-next refuses to run as root)"; return; }
    else
        echo "$name: window mapped after $(( (end - start) / 1000000 )) ms"
    fi
    # Idle with the window hidden: 30 s of processor ticks.
    [ -n "$window" ] && xdotool windowunmap "$window" 2>/dev/null || true
    sleep 2
    hz=$(getconf CLK_TCK)
    ticks_before=$(awk '{print $14 + $15}' /proc/$pid/stat)
    sleep 30
    ticks_after=$(awk '{print $14 + $15}' /proc/$pid/stat)
    rss=$(awk '/VmRSS/ {print $2}' /proc/$pid/status)
    peak=$(awk '/VmHWM/ {print $2}' /proc/$pid/status)
    echo "$name: idle memory ${rss} kB, peak ${peak} kB, processor over 30 s idle: $(( (ticks_after - ticks_before) * 1000 / hz )) ms"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

run() {
    export XDG_RUNTIME_DIR
    XDG_RUNTIME_DIR=$(mktemp -d)
    openbox >/dev/null 2>&1 &
    trayer >/dev/null 2>&1 &
    sleep 1
    measure fenwarde "Norvaltide Fenwarde gaming keyboard" "$program" Simulate
    if [ $compare = 1 ]; then
        measure ckb-next "ckb-next" ckb-next
    fi
    rm -rf "$XDG_RUNTIME_DIR"
}

if [ -z "${FW_BENCH_INSIDE:-}" ]; then
    FW_BENCH_INSIDE=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi
unset QT_QPA_PLATFORM
run
