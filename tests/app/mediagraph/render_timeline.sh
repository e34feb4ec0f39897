#!/usr/bin/env bash
# render_timeline.sh EMULATOR TOOL DIR: the full and the cut render of the
# three-clip timeline, for check_timeline.py.
set -euo pipefail
emu=$1 tool=$2 d=$3
w() { printf 'Z:%s' "$1" | tr / '\\'; }
clips=("$(w "$d/a.avi")" 1000 3000 "$(w "$d/b.mpg")" 2000 5000 "$(w "$d/a.avi")" 4000 5000)
"$emu" "$tool" "$(w "$d/full.rgb")" "$(w "$d/full.pcm")" 352 288 25 44100 "${clips[@]}"
"$emu" "$tool" "$(w "$d/cut.rgb")" "$(w "$d/cut.pcm")" 352 288 25 44100 --cut 2000 5000 "${clips[@]}"
# The smart road: gop.avi's own type passes its packets; another size fails.
"$emu" "$tool" --smart "$(w "$d/smart.pkt")" 320 240 25 FMP4 "$(w "$d/gop.avi")" 30000 60000
if "$emu" "$tool" --smart "$(w "$d/other.pkt")" 352 288 25 FMP4 "$(w "$d/gop.avi")" 30000 60000; then
  echo "the smart engine took a source of another format"; exit 1
fi
