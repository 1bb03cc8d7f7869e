#!/usr/bin/env bash
# Readies an Orbelle data folder as ./run.sh starts it, from resources/:
# Orbelle.ini the first time, the configuration template Pellion.new every
# time (the instrument driver turns it into Pellion.ini), and, when
# Orbelle.ini names no device for port 1 ([Ports] COM1), port 1 pointed at
# the simulated instrument's link.
#
#   scripts/prepare-data.sh DATA_FOLDER SIMULATOR_LINK
#
# Prints the device that Orbelle.ini named for port 1 before ("" when none).
set -euo pipefail
resources="$(cd "$(dirname "$0")/../resources" && pwd)"
data="$1"
simlink="$2"
mkdir -p "$data"
[ -f "$data/Orbelle.ini" ] || cp "$resources/Orbelle.ini" "$data/Orbelle.ini"
cp "$resources/Pellion.ini.new" "$data/Pellion.new"

# The device Orbelle.ini names for port 1 ([Ports] COM1), "" when none.
port1="$(awk -F= '
  /^[[:space:]]*\[/ { ports = (tolower($0) ~ /^[[:space:]]*\[ports\]/) ; next }
  ports && tolower($1) ~ /^[[:space:]]*com1[[:space:]]*$/ { sub(/^[^=]*=[[:space:]]*/, ""); print; exit }
' "$data/Orbelle.ini")"

if [ -z "$port1" ]; then
  # Port 1 is the simulator's from now on (until a real device is named).
  awk -v link="$simlink" '
    { print }
    /^[[:space:]]*\[[Pp][Oo][Rr][Tt][Ss]\]/ && !done { print "COM1=" link; done = 1 }
    END { if (!done) { print ""; print "[Ports]"; print "COM1=" link } }
  ' "$data/Orbelle.ini" > "$data/Orbelle.ini.new" && mv "$data/Orbelle.ini.new" "$data/Orbelle.ini"
fi
printf '%s\n' "$port1"
