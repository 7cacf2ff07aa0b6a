#!/usr/bin/env bash
# Makes the Debian package with CPack and checks it: its control fields name the run-time
# dependencies a library scan cannot find (QML modules, OCR data), it carries what the install
# carries, and lintian reports no error.
#   package-and-lint.sh <build folder> <version>
set -euo pipefail
build=$1; version=$2
out=$(mktemp -d); trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB -B "$out" --config "$build/CPackConfig.cmake" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$out"/*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = quorvane ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
depends=$(dpkg-deb -f "$deb" Depends)
for need in qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts \
            qml6-module-qtquick-shapes qml6-module-qtmultimedia libqt6quick6 libtesseract5 \
            tesseract-ocr-eng libavformat59 libavcodec59 libavutil57 libswscale6 libswresample4 \
            libavdevice59 qt6-wayland; do
  echo "$depends" | grep -qE "(^|, )$need( |,|$)" || fail "Depends lacks $need: $depends"
done
files=$(dpkg-deb -c "$deb")
for path in ./usr/bin/quorvane ./usr/share/applications/com.quorvane.app.desktop \
            ./usr/share/metainfo/com.quorvane.app.metainfo.xml \
            ./usr/share/icons/hicolor/scalable/apps/com.quorvane.app.svg \
            ./usr/share/man/man1/quorvane.1.gz ./usr/share/doc/quorvane/copyright; do
  echo "$files" | grep -q " $path\$" || fail "package lacks $path"
done

lintian --tag-display-limit 0 "$deb" >"$out/lintian.log" 2>&1 || true
cat "$out/lintian.log"
if grep -q '^E: ' "$out/lintian.log"; then fail "lintian reports errors"; fi
echo "package checks passed"
