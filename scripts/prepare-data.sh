#!/usr/bin/env bash
# Readies an Orbelle data folder as ./run.sh starts it, from resources/:
# Orbelle.ini the first time, the configuration template Pellion.new every
# time (the instrument driver turns it into Pellion.ini), and, when
# Orbelle.ini names no device for port 1 ([Ports] COM1), port 1 pointed at
# the simulated instrument's link.
#
#   [ORBELLE_EDITION=operator|calibration] scripts/prepare-data.sh DATA_FOLDER SIMULATOR_LINK
#
# ORBELLE_EDITION chooses the tools of the Add-Ins menu: "operator" (the
# shipped Pellion.ini.new) or "calibration" (Pellion-calibration.ini.new).
# When it is set, the template is that edition's and the add-in list
# ([Objects] AddIn<n>) of an existing Pellion.ini becomes the edition's, the
# rest of the file (calibration, installed hardware, labware) unchanged; the
# choice stays until it is made again. Unset, Pellion.ini is left as it is.
#
# Prints the device that Orbelle.ini named for port 1 before ("" when none).
set -euo pipefail
resources="$(cd "$(dirname "$0")/../resources" && pwd)"
data="$1"
simlink="$2"
edition="${ORBELLE_EDITION:-}"
case "$edition" in
  "" | operator) template="$resources/Pellion.ini.new" ;;
  calibration) template="$resources/Pellion-calibration.ini.new" ;;
  *)
    echo "ORBELLE_EDITION is \"$edition\": use operator or calibration" >&2
    exit 2
    ;;
esac
mkdir -p "$data"
[ -f "$data/Orbelle.ini" ] || cp "$resources/Orbelle.ini" "$data/Orbelle.ini"
cp "$template" "$data/Pellion.new"

# The chosen edition's add-ins in place of those of an existing Pellion.ini:
# written beside it and moved over it in one step, so the file is never
# half written.
if [ -n "$edition" ] && [ -f "$data/Pellion.ini" ]; then
  awk '
    function key(line) { sub(/\r$/, "", line); sub(/=.*/, "", line); gsub(/[[:space:]]/, "", line); return tolower(line) }
    function section(line) { sub(/\r$/, "", line); gsub(/[[:space:]]/, "", line); return tolower(line) }
    function addins() { for (i = 1; i <= n; ++i) print list[i] eol; done = 1 }
    # The template: its [Objects] AddIn<n> lines, in order.
    FNR == NR {
      if ($0 ~ /^[[:space:]]*\[/) { objects = section($0) == "[objects]"; next }
      if (objects && key($0) ~ /^addin[0-9]+$/) { line = $0; sub(/\r$/, "", line); list[++n] = line }
      next
    }
    # Pellion.ini: its own add-in lines dropped, the template'"'"'s written at the
    # end of its [Objects] section (or in a new one), in its own line ends.
    # Blank lines at the end of [Objects] stay after the add-ins.
    FNR == 1 { eol = ($0 ~ /\r$/) ? "\r" : ""; objects = 0 }
    /^[[:space:]]*\[/ {
      if (objects && !done) addins()
      printf "%s", blanks; blanks = ""
      objects = section($0) == "[objects]"
      print
      next
    }
    objects && key($0) ~ /^addin[0-9]+$/ { next }
    objects && $0 ~ /^[[:space:]]*$/ { blanks = blanks $0 "\n"; next }
    { printf "%s", blanks; blanks = ""; print }
    END {
      if (objects && !done) addins()
      printf "%s", blanks
      if (!done) { print eol; print "[Objects]" eol; addins() }
    }
  ' "$template" "$data/Pellion.ini" > "$data/Pellion.ini.edition"
  mv "$data/Pellion.ini.edition" "$data/Pellion.ini"
fi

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
