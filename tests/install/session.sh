#!/usr/bin/env bash
# Runs inside the virtual screen of installed.sh: starts the installed
# program with a sample named by its plain path, starts it again with a
# second file (handed to the first) and with a file that does not exist
# (which the first says so of), presses F1 in its main window and waits for
# the help window. Then starts it afresh with the command line the recently
# used list keeps for a sample, and once more with a file that does not exist.
#   session.sh <installed Orbelle> <work folder>
set -euo pipefail
orbelle="$1"
work="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }

pid=""
stop() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  pid=""
}
trap stop EXIT

# The visible windows captioned "Orbelle": the main window, and a message box
# of the program when one is shown.
orbelle_windows() { xdotool search --onlyvisible --name '^Orbelle$' 2>/dev/null | wc -l; }

# Waits for the main window of the program started as $pid and for `name` in
# the recently used list (the sign that it opened).
wait_opened() {
  local name="$1"
  window=""
  for _ in $(seq 120); do
    kill -0 "$pid" 2>/dev/null || fail "Orbelle ended: $(cat "$work/orbelle.out")"
    window="$(xdotool search --onlyvisible --name '^Orbelle$' 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && grep -qF "$name" "$work/xdg/recently-used.xbel" 2>/dev/null && return 0
    sleep 0.5
  done
  fail "$name was not opened: $(cat "$work/orbelle.out")"
}

# Waits for a message box beside the main window, then closes it with Enter.
answer_message() {
  local what="$1" box
  for _ in $(seq 60); do
    [ "$(orbelle_windows)" -ge 2 ] && break
    sleep 0.5
  done
  # Still there a moment later: not the splash window of a start.
  sleep 2
  [ "$(orbelle_windows)" -ge 2 ] || fail "no message for $what"
  if [ -n "${ORBELLE_SHOT:-}" ]; then import -window root "${ORBELLE_SHOT%.png}-missing.png"; fi
  for _ in $(seq 20); do
    # The message box is the newest window.
    box="$(xdotool search --onlyvisible --name '^Orbelle$' | sort -n | tail -n 1)"
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    xdotool key --clearmodifiers Return
    sleep 0.5
    [ "$(orbelle_windows)" -eq 1 ] && return 0
  done
  fail "the message for $what did not close"
}

# ---- a plain path on the command line, and two later starts -----------------
"$orbelle" "$work/files/platetransfer.obs" > "$work/orbelle.out" 2>&1 &
pid=$!
wait_opened platetransfer.obs

# A second start hands its file, named relative to its own folder, to the
# running program and ends.
(cd "$work/files" && timeout 60 "$orbelle" washmix.obs) || fail "the second start did not hand its file over"
wait_opened washmix.obs

# A name that is no file: the running program says so, and opens nothing.
timeout 60 "$orbelle" "$work/files/gone.obs" || fail "the start with a missing file did not hand it over"
answer_message "a missing file handed over"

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
stop

# ---- the command line the recently used list keeps --------------------------
# The list keeps it shell-quoted: '"<prefix>/bin/Orbelle" %f'.
exec_line="$(xmllint --xpath 'string((//*[local-name()="bookmark"][contains(@href,"washmix.obs")]//*[local-name()="application"])[1]/@exec)' "$work/xdg/recently-used.xbel")"
[ -n "$exec_line" ] || fail "no command line for washmix.obs in the recently used list"
eval "set -- $exec_line"
case "$1" in *' %f') ;; *) fail "the recently used command line does not end in %f: $1" ;; esac
cp "$work/files/washmix.obs" "$work/files/wash copy.obs"
eval "${1//%f/$(printf '%q' "$work/files/wash copy.obs")} > \"\$work/orbelle.out\" 2>&1 &"
pid=$!
wait_opened "wash%20copy.obs"
stop

# ---- a start with a file that does not exist ---------------------------------
"$orbelle" "$work/files/gone.obs" > "$work/orbelle.out" 2>&1 &
pid=$!
answer_message "a missing file at start"
kill -0 "$pid" 2>/dev/null || fail "Orbelle ended after the message: $(cat "$work/orbelle.out")"
! grep -q gone.obs "$work/xdg/recently-used.xbel" || fail "the missing file was listed as opened"
stop
echo "session: ok"
