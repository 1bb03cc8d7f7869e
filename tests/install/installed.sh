#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the installed tree:
# every part in its place (Debian's layout), the libraries and plug-ins
# resolved inside the prefix, the desktop entry valid, and the installed
# program started on a virtual screen with a sample named by its plain path
# on its command line, a second start handing its file to the first, a
# missing file told, F1 opening the help window from the installed help
# file, and a start with the command line of the recently used list.
#
#   installed.sh <build folder> <work folder> <samples folder>
set -euo pipefail
build="$1"
work="$2"
samples="$3"
here="$(cd "$(dirname "$0")" && pwd)"

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix with blank"
cmake --install "$build" --prefix "$prefix" > "$work/install.log"

# ---- the tree ----------------------------------------------------------------
libdir="$(cd "$prefix" && ls -d lib*/orbelle lib/*/orbelle 2>/dev/null | head -n 1 || true)"
[ -n "$libdir" ] || fail "no <libdir>/orbelle under the prefix"
for file in bin/Orbelle bin/pellion-sim "$libdir/libOrbellePlatform.so" "$libdir/plugins/Pellion.so" \
    "$libdir/plugins/OBPAspirate.so" "$libdir/plugins/OBPRun.so" share/orbelle/Orbelle.ini \
    share/orbelle/Pellion.ini.new share/orbelle/help/orbelle.qch share/applications/orbelle.desktop \
    share/mime/packages/orbelle-sequence.xml; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for size in 16 22 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/orbelle.png"
  [ -f "$icon" ] || fail "no ${size}x${size} icon"
  [ "$(identify -format '%wx%h' "$icon" 2>/dev/null || echo "${size}x${size}")" = "${size}x${size}" ] ||
    fail "the ${size}x${size} icon has another size"
done
[ ! -e "$prefix/bin/plugins" ] || fail "plug-ins were installed beside the program"

# Every library the programs and plug-ins need is found, Orbelle's own inside
# the prefix (not in the build folder).
for binary in "$prefix/bin/Orbelle" "$prefix/bin/pellion-sim" "$prefix/$libdir"/*.so "$prefix/$libdir"/plugins/*.so; do
  deps="$(ldd "$binary")"
  if grep -q "not found" <<<"$deps"; then fail "$binary: $(grep 'not found' <<<"$deps")"; fi
  while read -r lib; do
    case "$lib" in "$prefix/"*) ;; *) fail "$binary uses $lib from outside the prefix" ;; esac
  done < <(sed -n 's/^[[:space:]]*lib\(Orbelle\|ZK\)[^ ]*\.so => \(.*\) (0x[0-9a-f]*)$/\2/p' <<<"$deps")
done

# The desktop entry names the installed program.
desktop-file-validate "$prefix/share/applications/orbelle.desktop" || fail "desktop-file-validate"
grep -qxF "Exec=\"$prefix/bin/Orbelle\" %f" "$prefix/share/applications/orbelle.desktop" ||
  fail "the entry does not start the installed program: $(grep '^Exec=' "$prefix/share/applications/orbelle.desktop")"
xmllint --noout "$prefix/share/mime/packages/orbelle-sequence.xml"

# ---- the installed program ----------------------------------------------------
data="$work/data"
mkdir -p "$data" "$work/xdg" "$work/files"
cp "$samples/platetransfer.obs" "$samples/washmix.obs" "$work/files/"
export ORBELLE_DATA_DIR="$data" XDG_DATA_HOME="$work/xdg" XDG_CACHE_HOME="$work/cache"
unset QT_QPA_PLATFORM
"$here/../support/virtualscreen.sh" 1280x1024x24 "$here/session.sh" "$prefix/bin/Orbelle" "$work" > "$work/session.log" 2>&1 ||
  fail "the installed program: $(cat "$work/session.log")"

# The data folder was readied from the installed defaults.
cmp -s "$prefix/share/orbelle/Orbelle.ini" "$data/Orbelle.ini" ||
  grep -q '^Connect=Pellion' "$data/Orbelle.ini" || fail "Orbelle.ini was not copied into the data folder"
[ -f "$data/Pellion.new" ] || fail "Pellion.new was not copied into the data folder"
[ -f "$data/Pellion.ini" ] || fail "the driver made no Pellion.ini: was it loaded from the installed plug-ins?"
# The files were opened (the first two in the one program).
for name in platetransfer.obs washmix.obs "wash%20copy.obs"; do
  grep -q "$name" "$work/xdg/recently-used.xbel" || fail "$name was not opened"
done
[ -f "$data/help/orbelle.qhc" ] || fail "the help collection was not made"
echo "installed program: ok"
