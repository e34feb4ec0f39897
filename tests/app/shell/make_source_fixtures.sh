#!/usr/bin/env bash
# Sources of the program's source tests beside the ASF reader's WMV files
# (asfreader_fixtures): bytes that only open like an MP4 ("ftyp", then
# noise), into $1/shell/sources.
set -euo pipefail
out="$1/shell/sources"
mkdir -p "$out"
if [ ! -s "$out/damaged.mp4" ]; then
  { printf '\0\0\0\x18ftypisom\0\0\0\0isomiso2'
    awk 'BEGIN { srand(5); for (i = 0; i < 32768; i++) printf "%c", 32 + int(rand() * 90) }'; } > "$out/tmp.damaged.mp4"
  mv "$out/tmp.damaged.mp4" "$out/damaged.mp4"
fi
