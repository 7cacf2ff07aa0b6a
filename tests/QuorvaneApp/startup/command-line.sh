#!/usr/bin/env bash
# The real program's command line with a fresh HOME and XDG folders and no display: help and
# version answer and exit 0 without making a library or settings; an unknown option prints the
# usage and exits non-zero.
#   command-line.sh <quorvane binary> <version>
set -uo pipefail
app=$1; version=$2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

run() {
  rm -rf "$work/home"; mkdir -p "$work/home"
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_DATA_HOME="$work/home/data" \
      XDG_CONFIG_HOME="$work/home/config" XDG_CACHE_HOME="$work/home/cache" \
      XDG_RUNTIME_DIR="$work/home/runtime" ASAN_OPTIONS=detect_leaks=0 \
      timeout 60 "$app" "$@" >"$work/out" 2>"$work/err"
  code=$?
  # Nothing of the library, the settings or the caches may appear.
  left=$(find "$work/home" -mindepth 1 | head -n 5)
}

for option in --version -v; do
  run "$option"
  [ "$code" -eq 0 ] || fail "$option exited $code: $(cat "$work/err")"
  [ "$(cat "$work/out")" = "Quorvane $version" ] || fail "$option printed '$(cat "$work/out")'"
  [ -z "$left" ] || fail "$option left files behind: $left"
done
for option in --help -h; do
  run "$option"
  [ "$code" -eq 0 ] || fail "$option exited $code: $(cat "$work/err")"
  grep -q -- '--version' "$work/out" || fail "$option printed no options: $(cat "$work/out")"
  grep -q '^Usage: quorvane' "$work/out" || fail "$option printed no usage line"
  [ -z "$left" ] || fail "$option left files behind: $left"
done
for option in --no-such-option -x; do
  run "$option"
  [ "$code" -ne 0 ] || fail "$option exited 0"
  [ "$code" -ne 124 ] || fail "$option started the app"
  name=${option#--}; name=${name#-}
  grep -q "'$name'" "$work/err" || fail "$option is not named: $(cat "$work/err")"
  grep -q '^Usage: quorvane' "$work/err" || fail "$option printed no usage"
  [ -z "$left" ] || fail "$option left files behind: $left"
done
echo "command line checks passed"
