#!/usr/bin/env bash
# Host-side checks of the program streams the multiplexer filter wrote in
# Wine's graph: ffprobe and ffmpeg read them cleanly, ffmpeg's stream
# copies give the elementary streams back whole (the longer input too
# when one is shorter), the packs have the sizes and
# navigation packs of their standard with a rising clock, dvdauthor and
# lsdvd take the DVD streams and vcdimager the VCD and SVCD ones.
set -uo pipefail
dir=$MVX_FIXTURE_DIR/psmuxer
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# name video audio audio-format rules(dvd|vcd|svcd|free)
cases="dvd_mp2 dvd.m2v dvd.mp2 mp2 dvd
dvd_ac3 dvd.m2v dvd.ac3 ac3 dvd
dvd_end dvd_end.m2v dvd.mp2 mp2 dvd
dvd_short_audio dvd.m2v short48.mp2 mp2 dvd
vcd vcd.m1v vcd.mp2 mp2 vcd
vcd_short_audio vcd.m1v short.mp2 mp2 vcd
svcd svcd.m2v vcd.mp2 mp2 svcd
svcd_short_audio svcd.m2v short.mp2 mp2 svcd
mpeg1 vcd.m1v vcd.mp2 mp2 free
mpeg2 dvd.m2v dvd.mp2 mp2 free"

while read -r name video audio afmt rules; do
  f=$dir/graph_$name.mpg
  [ -s "$f" ] || { bad "$name: no output"; continue; }
  streams=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$f" | sort | tr '\n' ' ')
  case "$streams" in *audio*video*) ;; *) bad "$name: streams '$streams'";; esac
  errors=$(ffmpeg -nostdin -v error -i "$f" -f null - 2>&1)
  [ -z "$errors" ] || bad "$name: ffmpeg decoding: $errors"
  vfmt=mpeg2video; [ "${video##*.}" = m1v ] && vfmt=mpeg1video
  ffmpeg -nostdin -v error -y -i "$f" -map 0:v -c copy -f "$vfmt" "$work/v" &&
    ffmpeg -nostdin -v error -y -i "$f" -map 0:a -c copy -f "$afmt" "$work/a" || bad "$name: stream copy"
  cmp -s "$work/v" "$dir/$video" || bad "$name: video copy differs"
  cmp -s "$work/a" "$dir/$audio" || bad "$name: audio copy differs"
  walk=$(python3 - "$f" "$rules" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read(); rules = sys.argv[2]
i = 0; packs = []; problems = []
while i + 4 <= len(d):
    if d[i:i+4] == b'\x00\x00\x01\xba':
        if (d[i+4] & 0xC0) == 0x40:
            h = d[i+4:i+10]
            scr = ((h[0] >> 3) & 7) << 30 | (h[0] & 3) << 28 | h[1] << 20 | (h[2] >> 3) << 15 | (h[2] & 3) << 13 | h[3] << 5 | h[4] >> 3
            j = i + 14 + (d[i+13] & 7)
        else:
            h = d[i+4:i+9]
            scr = (h[0] & 0x0E) << 29 | h[1] << 22 | (h[2] >> 1) << 15 | h[3] << 7 | h[4] >> 1
            j = i + 12
        packs.append([i, scr, [], 0])
        i = j; continue
    if d[i:i+3] != b'\x00\x00\x01':
        i += 1; continue  # zero bytes closing a CD sector
    code = d[i+3]
    if code in (0xB7, 0xB9):
        i += 4; continue
    n = 6 + (d[i+4] << 8 | d[i+5])
    if packs: packs[-1][2].append(code)
    i += n
for k, p in enumerate(packs):
    p[3] = (packs[k+1][0] if k + 1 < len(packs) else len(d)) - p[0]
size = {'dvd': 2048, 'vcd': 2324, 'svcd': 2324}.get(rules)
for k, (off, scr, ids, n) in enumerate(packs):
    if k and scr <= packs[k-1][1]: problems.append('SCR falls at pack %d' % k)
    if size and k + 1 < len(packs) and n != size: problems.append('pack %d is %d bytes' % (k, n))
    if rules == 'free' and 0xBE in ids: problems.append('padding in pack %d' % k)
    if rules == 'vcd' and ids[:1] == [0xC0] and d[off + n - 20:off + n] != bytes(20):
        problems.append('audio sector %d does not end in 20 zero bytes' % k)
if rules == 'dvd':
    # Every GOP's first video packet follows a navigation pack.
    v = bytearray(); nav = False
    for off, scr, ids, n in packs:
        if 0xBF in ids: nav = True; continue
        if ids[:1] == [0xE0]:
            j = off + (14 + (d[off+13] & 7))
            hl = d[j+8]; payload = d[j+9+hl:j+6+(d[j+4] << 8 | d[j+5])]
            if (payload[:4] == b'\x00\x00\x01\xb3') != nav:
                problems.append('GOP start and navigation pack disagree at %d' % off)
            nav = False
print('; '.join(problems[:5]))
PY
)
  [ -z "$walk" ] || bad "$name: $walk"
  if [ "$rules" = dvd ]; then
    rm -rf "$work/dvd"
    if VIDEO_FORMAT=PAL dvdauthor -o "$work/dvd" -t "$f" >/dev/null 2>&1 && VIDEO_FORMAT=PAL dvdauthor -o "$work/dvd" -T >/dev/null 2>&1; then
      info=$(lsdvd -q "$work/dvd" 2>/dev/null | tr -d '\r')
      length=$(sed -n 's/.*Length: \([0-9:.]*\).*/\1/p' <<<"$info" | head -1)
      secs=$(awk -F: '{print $1*3600 + $2*60 + $3}' <<<"$length")
      expect=$(awk '{print $1 / 25}' "$dir/dvd.m2v.count")  # 25 fps
      awk -v a="$secs" -v b="$expect" 'BEGIN {exit !(a - b < 1 && b - a < 1)}' || bad "$name: lsdvd length $length (expected $expect s)"
      grep -q 'Audio: *1' <<<"$info" || grep -q 'Audio streams: 01' <<<"$info" || bad "$name: lsdvd lists no audio: $info"
    else
      bad "$name: dvdauthor refused it"
    fi
  fi
  if [ "$rules" = vcd ] || [ "$rules" = svcd ]; then
    t=vcd2; [ "$rules" = svcd ] && t=svcd
    (cd "$work" && vcdimager -t "$t" -c "$name.cue" -b "$name.bin" "$f" >/dev/null 2>&1) || bad "$name: vcdimager -t $t refused it"
  fi
done <<<"$cases"

# The stream ended by a volume end reads without errors.
errors=$(ffmpeg -nostdin -v error -i "$dir/graph_paused.mpg" -f null - 2>&1)
[ -z "$errors" ] || bad "paused: $errors"
[ $fail = 0 ] && echo "all program streams check out"
exit $fail
