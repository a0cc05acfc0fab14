#!/usr/bin/env bash
# Runs one test executable on a private X server of its own, so that tests
# needing real pop-up grabs and window placement can run in parallel and on
# machines without a display. Xvfb picks a free display number itself
# (-displayfd), which avoids the races of guessing one.
set -euo pipefail
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$fifo" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r -t 20 display <"$fifo" || { echo "x11-run: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@"
