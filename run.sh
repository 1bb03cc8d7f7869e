#!/usr/bin/env bash
# Installs what is missing, builds, and starts Orbelle on a ready default
# configuration: the data folder is filled from resources/ the first time.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
./scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBELLE_BUILD_TESTS=OFF
data="${ORBELLE_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/Orbelle}"
mkdir -p "$data"
[ -f "$data/Orbelle.ini" ] || cp resources/Orbelle.ini "$data/Orbelle.ini"
cp resources/Pellion.ini.new "$data/Pellion.new"
export ORBELLE_DATA_DIR="$data"
exec build/release/bin/Orbelle "$@"
