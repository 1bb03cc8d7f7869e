#!/bin/sh
# Runs a program on a virtual screen of its own. Xvfb picks a free display
# number itself (-displayfd) and tells it once it accepts clients, so screens
# started side by side by tests running at once never race for one number,
# and the program never starts before its screen is there.
#
#   virtualscreen.sh <width>x<height>x<depth> <program> [<argument>...]
#
# The program runs with DISPLAY set to the new screen, which ends with it;
# its exit status is the script's. Without Xvfb, or when it does not start,
# the script says so and ends with 127 before running the program.
set -u

if [ $# -lt 2 ]; then
  echo "usage: virtualscreen.sh <width>x<height>x<depth> <program> [<argument>...]" >&2
  exit 2
fi
size=$1
shift

if ! command -v Xvfb > /dev/null 2>&1; then
  echo "virtualscreen: Xvfb is not installed" >&2
  exit 127
fi

folder=$(mktemp -d "${TMPDIR:-/tmp}/virtualscreen.XXXXXX") || exit 127
xvfb=""
guard=""
program=""
finish() {
  for pid in $program $guard $xvfb; do
    kill "$pid" 2> /dev/null
  done
  [ -z "$xvfb" ] || wait "$xvfb" 2> /dev/null
  rm -rf "$folder"
}
trap 'finish; exit 143' TERM
trap 'finish; exit 130' INT
trap 'finish; exit 129' HUP

# The number comes through a pipe: reading it waits until Xvfb writes it,
# and ends empty as soon as Xvfb ends without writing it.
mkfifo "$folder/display" || { finish; exit 127; }
Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp 3> "$folder/display" > "$folder/xvfb.log" 2>&1 &
xvfb=$!
# A screen that neither starts nor fails within a minute is ended (which
# ends the read below).
(sleep 60 && kill "$xvfb" 2> /dev/null) > /dev/null 2>&1 &
guard=$!
display=""
read -r display < "$folder/display"
kill "$guard" 2> /dev/null
wait "$guard" 2> /dev/null
guard=""
case $display in
  '' | *[!0-9]*)
    echo "virtualscreen: Xvfb did not start:" >&2
    cat "$folder/xvfb.log" >&2
    finish
    exit 127
    ;;
esac

DISPLAY=":$display"
export DISPLAY
# In the background, so that a signal ends program and screen at once.
"$@" &
program=$!
wait "$program"
status=$?
program=""
finish
exit "$status"
