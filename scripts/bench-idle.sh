#!/bin/bash
# CPU used while a scene sits idle (no input) for SECONDS, `ziyou` against a bare SDL2 window
# that waits for events (bench/bare/bare_window.cpp --idle), under Xvfb. Start-up is left out:
# the CPU time is read from /proc 1.5 s after the start and again SECONDS later.
#   scripts/bench-idle.sh [BUILD_DIR] [SECONDS] [SCENE]
set -u
BUILD=${1:-build}
SECONDS_IDLE=${2:-4}
SCENE=${3:-LX_StartMenu}
GAME=${ZIYOU:-$BUILD/ziyou}
BARE="$BUILD/bench_bare_window"
. "$(dirname "$0")/bench-xvfb.sh"
TICK=$(getconf CLK_TCK)

# CPU seconds (user + system, all threads) of a process so far.
cpu() { awk -v t="$TICK" '{printf "%.3f", ($14 + $15) / t}' "/proc/$1/stat"; }

idle() {
    local label=$1; shift
    "$@" 2>"$TMP/err" &
    local pid=$!
    sleep 1.5  # up, and a scene's intro settled
    local a b
    a=$(cpu $pid)
    sleep "$SECONDS_IDLE"
    b=$(cpu $pid)
    kill -TERM $pid 2>/dev/null
    wait $pid 2>/dev/null
    awk -v l="$label" -v a="$a" -v b="$b" -v s="$SECONDS_IDLE" 'BEGIN {
        printf "%-28s %6.2f s CPU in %g s idle (%.1f %% of one core)\n", l, b - a, s, 100 * (b - a) / s }'
}

idle "bare window" "$BARE" --idle
idle "ziyou $SCENE" "$GAME" --scene "$SCENE" --prefs "$TMP/prefs.db" --log "$TMP/log.txt"
