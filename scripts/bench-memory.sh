#!/bin/bash
# Peak memory (maximum resident set) of `ziyou` on a few scenes, each left running for SECONDS,
# against a bare SDL2 window (bench/bare/bare_window.cpp --idle), under Xvfb.
#   scripts/bench-memory.sh [BUILD_DIR] [SECONDS] [SCENE...]
set -u
BUILD=${1:-build}
RUN=${2:-3}
shift 2 2>/dev/null
SCENES=("$@")
[ ${#SCENES[@]} -gt 0 ] || SCENES=(LX_StartMenu LX_Game1 LX_GameWord LX_GameQuiz)
GAME=${ZIYOU:-$BUILD/ziyou}
BARE="$BUILD/bench_bare_window"
. "$(dirname "$0")/bench-xvfb.sh"

peak() {
    local label=$1; shift
    /usr/bin/time -f "%M" -o "$TMP/rss" "$@" 2>/dev/null &
    local pid=$!
    sleep "$RUN"
    pkill -TERM -P $pid 2>/dev/null
    wait $pid 2>/dev/null
    awk -v l="$label" '{printf "%-26s peak %7.1f MiB\n", l, $1 / 1024}' "$TMP/rss"
}

peak "bare window" "$BARE" --idle
for s in "${SCENES[@]}"; do
    peak "ziyou $s" "$GAME" --scene "$s" --prefs "$TMP/prefs.db" --log "$TMP/log.txt"
done
