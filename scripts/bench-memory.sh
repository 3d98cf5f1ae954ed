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
for b in "$GAME" "$BARE"; do [ -x "$b" ] || { echo "no $b: build first" >&2; exit 2; }; done
command -v Xvfb >/dev/null || { echo "needs Xvfb" >&2; exit 2; }
TMP=$(mktemp -d)
DISP=${BENCH_DISPLAY:-:21}
Xvfb "$DISP" -screen 0 1280x1400x24 -nolisten tcp >/dev/null 2>&1 &
XPID=$!
trap 'kill $XPID 2>/dev/null; wait $XPID 2>/dev/null; rm -rf "$TMP"' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${DISP#:}" ] && break; sleep 0.1; done
export DISPLAY=$DISP SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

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
