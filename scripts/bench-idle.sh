#!/bin/bash
# CPU used while a scene runs without input for SECONDS, `ziyou` against a bare SDL2 window
# that waits for events (bench/bare/bare_window.cpp --idle), under Xvfb, with the X server's own
# share beside it (what the window system spends on the presents). Start-up is left out: the CPU
# times are read from /proc 1.5 s after the start and again SECONDS later. A scene whose clock
# runs from its start (LX_GameWord2, a level in play) shows the cost of frames paced to the display;
# one that waits for a tap (LX_StartMenu) shows the cost of sitting idle.
#   scripts/bench-idle.sh [BUILD_DIR] [SECONDS] [SCENE...]
set -u
BUILD=${1:-build}
SECONDS_IDLE=${2:-4}
shift 2 2>/dev/null
SCENES=("$@")
[ ${#SCENES[@]} -gt 0 ] || SCENES=(LX_StartMenu)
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
    local a b xa xb
    a=$(cpu $pid); xa=$(cpu $XPID)
    sleep "$SECONDS_IDLE"
    b=$(cpu $pid); xb=$(cpu $XPID)
    kill -TERM $pid 2>/dev/null
    wait $pid 2>/dev/null
    awk -v l="$label" -v a="$a" -v b="$b" -v xa="$xa" -v xb="$xb" -v s="$SECONDS_IDLE" 'BEGIN {
        printf "%-28s %6.2f s CPU in %g s (%.1f %% of one core), X server %.2f s: %.1f %% with it\n",
               l, b - a, s, 100 * (b - a) / s, xb - xa, 100 * (b - a + xb - xa) / s }'
}

idle "bare window" "$BARE" --idle
for scene in "${SCENES[@]}"; do
    idle "ziyou $scene" "$GAME" --scene "$scene" --prefs "$TMP/prefs.db" --log "$TMP/$scene.log"
    grep -o 'frames: .*' "$TMP/$scene.log" | sed 's/^/    /' 
done
