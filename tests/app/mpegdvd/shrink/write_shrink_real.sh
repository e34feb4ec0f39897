#!/usr/bin/env bash
# Shrinks the real-shrink fixture to 70 % of its size through the shrink
# tool under Wine, for the host checks: $1 the emulator, $2 the tool. The
# destination size is left in out/destsize.
set -euo pipefail
dir=$MVX_FIXTURE_DIR/mpegdvd_shrink_real
rm -rf "$dir/out" "$dir/tmp"
mkdir -p "$dir/out/VIDEO_TS" "$dir/tmp"
size=$(cat "$dir"/src/VIDEO_TS/* | wc -c)
dest=$((size * 70 / 100))
echo "$dest" > "$dir/out/destsize"
"$1" "$2" "Z:$dir/src/VIDEO_TS" "Z:$dir/out/VIDEO_TS" "Z:$dir/tmp" "$dest" | tr -d '\r'
