#!/usr/bin/env bash
# render_timeline.sh EMULATOR TOOL DIR: the full and the cut render of the
# three-clip timeline, for check_timeline.py.
set -euo pipefail
emu=$1 tool=$2 d=$3
w() { printf 'Z:%s' "$1" | tr / '\\'; }
clips=("$(w "$d/a.avi")" 1000 3000 "$(w "$d/b.mpg")" 2000 5000 "$(w "$d/a.avi")" 4000 5000)
"$emu" "$tool" "$(w "$d/full.rgb")" "$(w "$d/full.pcm")" 352 288 25 44100 "${clips[@]}"
"$emu" "$tool" "$(w "$d/cut.rgb")" "$(w "$d/cut.pcm")" 352 288 25 44100 --cut 2000 5000 "${clips[@]}"
# Stretch modes 1 (no scaling) and 3 (fill, overflow cut), and sources
# whose media ranges are twice as long as their places on the timeline.
short=("$(w "$d/a.avi")" 1000 2000 "$(w "$d/b.mpg")" 2000 3000)
for m in 1 3; do
  "$emu" "$tool" "$(w "$d/stretch$m.rgb")" "$(w "$d/stretch$m.pcm")" 352 288 25 44100 --stretch $m "${short[@]}"
done
"$emu" "$tool" "$(w "$d/speed.rgb")" "$(w "$d/speed.pcm")" 352 288 25 44100 --speed 2 \
  "$(w "$d/a.avi")" 1000 3000 "$(w "$d/b.mpg")" 2000 4000
# The smart road: gop.avi's own type passes its packets; another size fails.
"$emu" "$tool" --smart "$(w "$d/smart.pkt")" 320 240 25 FMP4 "$(w "$d/gop.avi")" 30000 60000
# Seeking a two-clip smart timeline to 25 s starts in the second clip.
"$emu" "$tool" --smart "$(w "$d/seek.pkt")" 320 240 25 FMP4 --seek 25000 \
  "$(w "$d/gop.avi")" 10000 20000 "$(w "$d/gop.avi")" 30000 60000
if "$emu" "$tool" --smart "$(w "$d/other.pkt")" 352 288 25 FMP4 "$(w "$d/gop.avi")" 30000 60000; then
  echo "the smart engine took a source of another format"; exit 1
fi
