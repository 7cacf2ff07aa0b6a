#!/bin/bash
# The program starts without FFmpeg's libraries: they and the seventy more they bring are opened
# only when a movie or a recording needs them.
set -euo pipefail
program=$1
loaded=$(ldd "$program")
if grep -E 'lib(avformat|avcodec|avutil|avdevice|swscale|swresample)\.so' <<<"$loaded"; then
  echo "FAIL: $program links FFmpeg's libraries at start" >&2
  exit 1
fi
echo "ok: $(wc -l <<<"$loaded") libraries at start, none of FFmpeg's"
