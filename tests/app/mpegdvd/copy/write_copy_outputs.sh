#!/usr/bin/env bash
# Runs the quick copy and the title reader tools under Wine for the host
# checks: $1 the emulator, $2 the quick copy tool, $3 the title reader tool.
set -euo pipefail
dir=$MVX_FIXTURE_DIR/mpegdvd_copy
rm -rf "$dir/out/host-chap6"
mkdir -p "$dir/out"
"$1" "$2" "Z:$dir/chap6/VIDEO_TS" "Z:$dir/out/host-chap6" 1 1 $((600 * 2048)) "Z:$dir/out/part1.iso"
"$1" "$3" "Z:$dir/dvd2split/VIDEO_TS" 2 2 "Z:$dir/out/titleread-pgc2.vob"
