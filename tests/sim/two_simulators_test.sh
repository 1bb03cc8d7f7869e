#!/usr/bin/env bash
# Two simulators on one link: the second refuses to start and leaves the link
# alone, the first keeps its link while the second ends and removes it when
# it stops itself, and a new simulator can then take the link.
#
#   two_simulators_test.sh PELLION_SIM
set -euo pipefail
sim="$1"
dir="$(mktemp -d)"
link="$dir/instrument.tty"
first=""
cleanup() {
  if [ -n "$first" ]; then
    kill "$first" 2>/dev/null || true
    wait "$first" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
wait_ready() {
  for _ in $(seq 100); do
    grep -q '^ready ' "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "no simulator became ready ($(cat "$1" 2>/dev/null))"
}

"$sim" --link "$link" > "$dir/first.out" &
first=$!
wait_ready "$dir/first.out"
device="$(readlink "$link")"
[ -c "$device" ] || fail "the link does not lead to a terminal: $device"

set +e
"$sim" --link "$link" > "$dir/second.out" 2> "$dir/second.err"
code=$?
set -e
[ "$code" = 3 ] || fail "the second simulator ended with $code, not 3"
grep -q "in use by another simulator (process $first)" "$dir/second.err" ||
  fail "the second simulator did not name the first: $(cat "$dir/second.err")"
! grep -q '^ready ' "$dir/second.out" || fail "the second simulator said it was ready"
[ "$(readlink "$link")" = "$device" ] || fail "the second simulator changed the link"
kill -0 "$first" 2>/dev/null || fail "the first simulator is gone"

kill -TERM "$first"
wait "$first" || fail "the first simulator did not end cleanly"
first=""
[ ! -L "$link" ] || fail "the first simulator left its link behind"

"$sim" --link "$link" > "$dir/third.out" &
first=$!
wait_ready "$dir/third.out"
[ -L "$link" ] || fail "a simulator started after the first could not take the link"
echo "passed"
