#!/usr/bin/env bash
# Runs inside the virtual screen of installed.sh: starts the installed
# program with a sample, starts it again with a second file (handed to the
# first), presses F1 in its main window and waits for the help window.
#   session.sh <installed Orbelle> <work folder>
set -euo pipefail
orbelle="$1"
work="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$orbelle" "F:$work/files/platetransfer.obs" > "$work/orbelle.out" 2>&1 &
pid=$!
stop() { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
trap stop EXIT

window=""
for _ in $(seq 120); do
  kill -0 "$pid" 2>/dev/null || fail "Orbelle ended: $(cat "$work/orbelle.out")"
  window="$(xdotool search --onlyvisible --name '^Orbelle$' 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && grep -q platetransfer.obs "$work/xdg/recently-used.xbel" 2>/dev/null && break
  sleep 0.5
done
[ -n "$window" ] || fail "no main window"

# A second start hands its file to the running program and ends.
timeout 60 "$orbelle" "F:$work/files/washmix.obs" || fail "the second start did not hand its file over"
for _ in $(seq 60); do
  grep -q washmix.obs "$work/xdg/recently-used.xbel" 2>/dev/null && break
  sleep 0.5
done

# F1 opens the help window.
help=""
for _ in $(seq 60); do
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --clearmodifiers F1
  sleep 0.5
  help="$(xdotool search --onlyvisible --name '^Orbelle Help$' 2>/dev/null | head -n 1 || true)"
  [ -n "$help" ] && break
done
[ -n "$help" ] || fail "F1 opened no help window: $(cat "$work/orbelle.out")"
if [ -n "${ORBELLE_SHOT:-}" ]; then import -window root "$ORBELLE_SHOT"; fi
echo "session: ok"
