#!/bin/bash
# Start-up: process start to the first presented frame of the start menu, and to the end of the
# process right after it (quitting), `ziyou` against a bare SDL2 window (bench/bare/bare_window.cpp),
# under Xvfb and with SDL's offscreen driver, RUNS runs of each, alternating. Prints the medians
# and their ratios.
#   scripts/bench-first-frame.sh [BUILD_DIR] [RUNS]
# With BEFORE=OTHER_BUILD/ziyou, that build is timed in the same runs too, for a before/after pair.
set -u
BUILD=${1:-build}
RUNS=${2:-9}
GAME="$BUILD/ziyou"
BARE="$BUILD/bench_bare_window"
for b in "$GAME" "$BARE"; do [ -x "$b" ] || { echo "no $b: build first" >&2; exit 2; }; done
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"; [ -n "${XPID:-}" ] && kill "$XPID" 2>/dev/null' EXIT
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

# Microseconds from the exec to the "first-frame NS" line the program prints, and to its exit.
once() {
    local t0 t1 line
    t0=$(date +%s%N)
    line=$("$@" 2>&1 | grep '^first-frame ')
    t1=$(date +%s%N)
    [ -n "$line" ] || { echo "-1 -1"; return; }
    echo $(( (${line#first-frame } - t0) / 1000 )) $(( (t1 - t0) / 1000 ))
}
# The median of column COL (1: first frame, 2: exit).
median() { awk -v c="${1:-1}" '{print $c}' | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

BEFORE=${BEFORE:-}
measure() {
    local label=$1
    : >"$TMP/bare"; : >"$TMP/game"; : >"$TMP/before"
    for ((i = 0; i < RUNS; i++)); do
        once "$BARE" >>"$TMP/bare"
        once "$GAME" --exit-after-first-frame --prefs "$TMP/prefs.db" --log "$TMP/log.txt" >>"$TMP/game"
        [ -z "$BEFORE" ] || once "$BEFORE" --exit-after-first-frame --prefs "$TMP/prefs.db" --log "$TMP/log.txt" >>"$TMP/before"
    done
    local b g col what
    for col in 1 2; do
        what="first frame"; [ $col = 2 ] && what="exit"
        b=$(median $col <"$TMP/bare"); g=$(median $col <"$TMP/game")
        awk -v l="$label" -v w="$what" -v b="$b" -v g="$g" -v n="$RUNS" 'BEGIN {
            printf "%-10s %-12s bare window %7.1f ms   ziyou %7.1f ms   ratio %.2f   (median of %d)\n", l, w, b / 1000, g / 1000, g / b, n }'
        if [ -n "$BEFORE" ]; then
            awk -v l="$label" -v b="$b" -v g="$(median $col <"$TMP/before")" 'BEGIN {
                printf "%-10s                                      before %7.1f ms   ratio %.2f\n", l, g / 1000, g / b }'
        fi
    done
}

DISP=${BENCH_DISPLAY:-:21}
if command -v Xvfb >/dev/null; then
    Xvfb "$DISP" -screen 0 1280x1400x24 -nolisten tcp >/dev/null 2>&1 &
    XPID=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${DISP#:}" ] && break; sleep 0.1; done
    DISPLAY=$DISP SDL_VIDEODRIVER=x11 measure Xvfb
    kill "$XPID"; wait "$XPID" 2>/dev/null; XPID=
else
    echo "Xvfb: not installed, skipped"
fi
( unset DISPLAY; SDL_VIDEODRIVER=offscreen measure offscreen )
