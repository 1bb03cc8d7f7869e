#!/usr/bin/env bash
# The real program under a virtual screen opens sequences whose Script File
# Execute commands name scripts that write a marker file at module level:
# one named on the command line, one handed over by a second start (as a
# file manager does). Neither writes the marker, and no script host starts.
#
#   realprogram.sh <Orbelle> <orbelle-script-host> <pellion-sim> <work folder> <fixtures folder>
set -euo pipefail
orbelle="$1"
realhost="$2"
simulator="$3"
work="$4"
fixtures="$5"
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"

fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "${6:-}" != "--session" ]; then
  rm -rf "$work"
  mkdir -p "$work/files" "$work/xdg" "$work/cache"
  data="$work/data"
  "$source_dir/scripts/prepare-data.sh" "$data" "$work/sim.tty" > /dev/null
  marker="$work/marker.txt"
  printf 'Set f = CreateObject("Scripting.FileSystemObject").OpenTextFile("%s", 8, True)\r\nf.WriteLine "vbs"\r\nf.Close\r\nFunction Main()\r\n  Main = 1\r\nEnd Function\r\n' \
    "$marker" > "$work/files/mark.vbs"
  printf "var f = new ActiveXObject('Scripting.FileSystemObject').OpenTextFile('%s', 8, true);\nf.WriteLine('js'); f.Close();\nfunction Main() { return 1; }\n" \
    "$marker" > "$work/files/mark.js"
  for kind in vbs:VBScript js:JavaScript; do
    sed -e "s#@FILE@#mark.${kind%%:*}#g" -e "s#@FOLDER@#$work/files#g" -e "s#@LANGUAGE@#${kind#*:}#g" \
      -e "s#@RUNONCE@#True#g" -e "s#@RUNDURING@#False#g" \
      "$fixtures/scriptopening/script.obs" > "$work/files/${kind%%:*}.obs"
  done
  # The host the program would start records that it was started.
  printf '#!/bin/sh\necho "$$" >> "%s"\nexec "%s" "$@"\n' "$work/host-started" "$realhost" > "$work/host.sh"
  chmod +x "$work/host.sh"
  export ORBELLE_DATA_DIR="$data" XDG_DATA_HOME="$work/xdg" XDG_CACHE_HOME="$work/cache"
  export ORBELLE_SCRIPT_HOST="$work/host.sh"
  unset QT_QPA_PLATFORM
  "$simulator" --link "$work/sim.tty" --state "$work/sim.state" > "$work/sim.out" 2>&1 &
  sim=$!
  trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
  for _ in $(seq 50); do
    grep -q '^ready ' "$work/sim.out" 2>/dev/null && break
    sleep 0.1
  done
  "$source_dir/tests/support/virtualscreen.sh" 1280x1024x24 "$0" "$@" --session > "$work/session.log" 2>&1 ||
    fail "$(cat "$work/session.log")"
  [ ! -e "$marker" ] || fail "a script ran: $(cat "$marker")"
  [ ! -e "$work/host-started" ] || fail "a script host was started"
  echo "real program: ok"
  exit 0
fi

# ---- inside the virtual screen -------------------------------------------------
"$orbelle" "F:$work/files/vbs.obs" > "$work/orbelle.out" 2>&1 &
pid=$!
stop() { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
trap stop EXIT

window=""
for _ in $(seq 120); do
  kill -0 "$pid" 2>/dev/null || fail "Orbelle ended: $(cat "$work/orbelle.out")"
  window="$(xdotool search --onlyvisible --name '^Orbelle$' 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && grep -q vbs.obs "$work/xdg/recently-used.xbel" 2>/dev/null && break
  sleep 0.5
done
[ -n "$window" ] || fail "no main window"
grep -q vbs.obs "$work/xdg/recently-used.xbel" || fail "vbs.obs was not opened"

# A second start hands its file to the running program and ends.
timeout 60 "$orbelle" "F:$work/files/js.obs" || fail "the second start did not hand its file over"
for _ in $(seq 60); do
  grep -q js.obs "$work/xdg/recently-used.xbel" 2>/dev/null && break
  sleep 0.5
done
grep -q js.obs "$work/xdg/recently-used.xbel" || fail "js.obs was not opened"
# Time for anything the program would do after opening.
sleep 3
kill -0 "$pid" 2>/dev/null || fail "Orbelle ended: $(cat "$work/orbelle.out")"
echo "session: ok"
