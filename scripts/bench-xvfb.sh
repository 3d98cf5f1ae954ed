# Sourced by the bench scripts: checks GAME and BARE are built, makes TMP, and starts a private
# Xvfb (BENCH_DISPLAY, :21 unless set) that goes away with TMP when the script ends.
for b in "$GAME" "$BARE"; do [ -x "$b" ] || { echo "no $b: build first" >&2; exit 2; }; done
command -v Xvfb >/dev/null || { echo "needs Xvfb" >&2; exit 2; }
TMP=$(mktemp -d)
DISP=${BENCH_DISPLAY:-:21}
Xvfb "$DISP" -screen 0 1280x1400x24 -nolisten tcp >/dev/null 2>&1 &
XPID=$!
trap 'kill $XPID 2>/dev/null; wait $XPID 2>/dev/null; rm -rf "$TMP"' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${DISP#:}" ] && break; sleep 0.1; done
export DISPLAY=$DISP SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
