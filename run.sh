#!/usr/bin/env bash
# Installs what is missing, builds, and starts Orbelle on a ready default
# configuration: the data folder is filled from resources/ the first time.
#
# Without an instrument: when Orbelle.ini names no device for port 1 (or
# names the simulator's own link), the simulated instrument pellion-sim is
# started on a pseudo-terminal, port 1 is pointed at it, and it stops again
# with the program. Name a real device as [Ports] COM1 to use an instrument.
#
# A second ./run.sh on the same data folder never disturbs the first: while
# Orbelle runs there, the new start only hands its file to it (nothing is
# prepared, no simulator started); a simulator already running for the
# folder is used as it is.
#
# ORBELLE_EDITION=calibration ./run.sh switches the Add-Ins menu to the
# calibration tools, ORBELLE_EDITION=operator ./run.sh back to the
# operator's (scripts/prepare-data.sh); the choice stays for later starts.
#
# The simulated instrument plays the operator too (pellion-sim --operator):
# what the change wizards ask of the operator is done by the time they
# check it. ORBELLE_SIM_OPERATOR=0 starts it without.
#
# A file named relative to the folder ./run.sh was started from opens as it
# would for the program started there: the program runs in that folder.
# ORBELLE_PROGRAMS=<folder> starts the Orbelle and pellion-sim found there,
# without installing or building anything.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
if [ -n "${ORBELLE_PROGRAMS:-}" ]; then
  bin="$(cd "$ORBELLE_PROGRAMS" && pwd)"
else
  (
    cd "$root"
    ./scripts/deps.sh
    ./scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBELLE_BUILD_TESTS=OFF
  )
  bin="$root/build/release/bin"
fi
data="${ORBELLE_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/Orbelle}"
export ORBELLE_DATA_DIR="$data"
simlink="$data/pellion-sim.tty"

# The Orbelle that holds the data folder's lock, when it still runs.
orbelle_running() {
  local pid
  pid="$(head -n 1 "$data/Orbelle.lock" 2>/dev/null || true)"
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Orbelle ]
}
# A simulator holds the lock beside its link while it runs.
sim_running() {
  [ -e "$simlink.lock" ] && ! flock -n "$simlink.lock" true
}

if orbelle_running; then
  if [ -n "${ORBELLE_EDITION:-}" ]; then
    echo "Orbelle is running on $data: close it first to switch its tools to ORBELLE_EDITION=$ORBELLE_EDITION" >&2
  fi
  exec "$bin/Orbelle" "$@"
fi
# The data folder from resources/; port 1 is the simulator's unless a device is named.
port1="$("$root/scripts/prepare-data.sh" "$data" "$simlink")"

if { [ -z "$port1" ] || [ "$port1" = "$simlink" ]; } && sim_running; then
  echo "Simulated instrument already running on $simlink"
  exec "$bin/Orbelle" "$@"
elif [ -z "$port1" ] || [ "$port1" = "$simlink" ]; then
  operator=(--operator)
  [ "${ORBELLE_SIM_OPERATOR:-1}" = 0 ] && operator=()
  # The instrument keeps the travel of the configuration the program loads.
  config=()
  [ -f "$data/Pellion.ini" ] && config=(--config "$data/Pellion.ini")
  "$bin/pellion-sim" --link "$simlink" --state "$data/pellion-sim.state" "${operator[@]}" "${config[@]}" \
    > "$data/pellion-sim.out" &
  sim=$!
  stop_sim() { kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true; }
  trap stop_sim EXIT
  trap 'exit 130' INT TERM HUP
  for _ in $(seq 50); do
    grep -q '^ready ' "$data/pellion-sim.out" 2>/dev/null && break
    sleep 0.1
  done
  echo "Simulated instrument on $simlink (state in $data/pellion-sim.state)"
  "$bin/Orbelle" "$@"
else
  exec "$bin/Orbelle" "$@"
fi
