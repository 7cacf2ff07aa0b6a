#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks what a desktop finds there with the
# real validators: the desktop entry, the AppStream metadata, the theme icons, the man page
# and the installed program's --version.
#   install-and-validate.sh <build folder> <version>
set -euo pipefail
build=$1; version=$2
stage=$(mktemp -d); trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
root="$stage/usr"

[ -x "$root/bin/quorvane" ] || fail "no program in bin"
desktop="$root/share/applications/com.quorvane.app.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
desktop-file-validate "$desktop" || fail "desktop-file-validate: $desktop"
out=$(desktop-file-validate "$desktop" 2>&1)
[ -z "$out" ] || fail "desktop-file-validate hints: $out"
grep -qx 'Icon=com.quorvane.app' "$desktop" || fail "desktop entry names no icon"
grep -q '^Comment=.' "$desktop" || fail "desktop entry has no Comment"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$root/bin/$exec_name" ] || fail "Exec=$exec_name is not the installed program"

metainfo="$root/share/metainfo/com.quorvane.app.metainfo.xml"
[ -f "$metainfo" ] || fail "no AppStream metadata"
out=$(appstreamcli validate --no-net --pedantic --explain "$metainfo" 2>&1) ||
  fail "appstreamcli validate: $out"
if echo "$out" | grep -qE '^[EWIP]: '; then fail "appstreamcli validate: $out"; fi
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo release is not $version"

svg="$root/share/icons/hicolor/scalable/apps/com.quorvane.app.svg"
[ -s "$svg" ] || fail "no scalable icon"
for size in 16 22 24 32 48 64 128 256; do
  png="$root/share/icons/hicolor/${size}x${size}/apps/com.quorvane.app.png"
  [ -s "$png" ] || fail "no ${size}px icon"
  got=$(identify -format '%wx%h' "$png")
  [ "$got" = "${size}x${size}" ] || fail "${size}px icon is $got"
done
# The SVG is well-formed and draws the tile and the mark.
python3 - "$svg" <<'PY' || fail "scalable icon is not the drawn mark"
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
ns = "{http://www.w3.org/2000/svg}"
assert root.tag == ns + "svg" and root.get("viewBox") == "0 0 256 256"
assert root.find(ns + "rect") is not None
path = root.find(ns + "path")
assert path is not None and path.get("d", "").count("M") == 5
PY

man="$root/share/man/man1/quorvane.1.gz"
[ -s "$man" ] || fail "no man page"
zcat "$man" | grep -q '^\.TH QUORVANE 1' || fail "man page has no title"
zcat "$man" | grep -qF -- '\-\-version' || fail "man page names no options"

# The installed program answers without a session and without a library.
home="$stage/home"; mkdir -p "$home"
got=$(env -i PATH=/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=offscreen \
          ASAN_OPTIONS=detect_leaks=0 "$root/bin/quorvane" --version)
[ "$got" = "Quorvane $version" ] || fail "--version printed '$got'"
echo "install checks passed"
