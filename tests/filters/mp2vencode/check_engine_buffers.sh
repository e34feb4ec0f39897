#!/usr/bin/env bash
# How the engine hands out its stream and ends its runs, as the filter and
# the menu-still encoder rely on: the two buffer interfaces, the end of the
# input, a refused write, still pictures coded to a size, and parameters the
# engine must refuse before it writes anything.
#   check_engine_buffers.sh HOST_EXE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=engine_case.sh
. "$here/engine_case.sh"
prepare_host "$1"
full=32768  # 4 x the engine's bit buffer capacity (8192 words)
dvd=(--in "$in/dvd_pal.yuv" --width 720 --height 576 --rate 25000 --profile 3 --bitrate 6000000 --vbr 1 --N 15 --M 3)
vcd=(--in "$in/vcd_pal.yuv" --width 352 --height 288 --rate 25000 --codec 1 --profile 1)
frames() { ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of default=nw=1 "$1" | sed -n 's/^nb_read_frames=//p'; }
expect_log() { grep -qx "$2" "$out/$1.log" || say "$1: no '$2' in: $(tr '\n' ' ' < "$out/$1.log")"; }

# Buffer interface 2: full buffers, then one closing chunk per picture.
run_host chunked "${dvd[@]}" --buffer 2 --out "$out/chunked.m2v" --writes "$out/chunked.writes" ||
  say "chunked: host failed"
awk -v full=$full -v pictures=75 '
  NR == 1 && $2 != "000001b3" { print "FAIL chunked: first write begins " $2; bad = 1 }
  after_close && substr($2, 1, 6) != "000001" { print "FAIL chunked: write " NR " after a closing chunk begins " $2; bad = 1 }
  $1 > full { print "FAIL chunked: write " NR " of " $1 " bytes"; bad = 1 }
  { after_close = $1 != full; closing += after_close; last = $3; n = NR }
  $1 == full { fulls++ }
  END {
    if (last != "000001b7") { print "FAIL chunked: last write ends " last; bad = 1 }
    if (closing != pictures) { print "FAIL chunked: " closing " closing chunks for " pictures " pictures"; bad = 1 }
    if (fulls < 1) { print "FAIL chunked: no full buffer was written"; bad = 1 }
    exit bad }' "$out/chunked.writes" || fail=1
[ "$(frames "$out/chunked.m2v")" = 75 ] || say "chunked: $(frames "$out/chunked.m2v") pictures decoded"

# Buffer interface 1: one write per coded picture.
run_host per_picture "${dvd[@]}" --buffer 1 --out "$out/per_picture.m2v" --writes "$out/per_picture.writes" ||
  say "per_picture: host failed"
[ "$(wc -l < "$out/per_picture.writes")" = 75 ] || say "per_picture: $(wc -l < "$out/per_picture.writes") writes for 75 pictures"

# getVideo answering 1 after k pictures gives exactly k; a call after the
# end answers 1; k = 0 writes nothing.
for k in 0 1 7 16; do
  run_host "stop_$k" "${dvd[@]}" --buffer 2 --stop-after $k --out "$out/stop_$k.m2v" || say "stop_$k: host failed"
  expect_log "stop_$k" "after 1"
  if [ $k = 0 ]; then [ ! -s "$out/stop_0.m2v" ] || say "stop_0: $(stat -c %s "$out/stop_0.m2v") bytes written"
  else
    [ "$(frames "$out/stop_$k.m2v")" = $k ] || say "stop_$k: $(frames "$out/stop_$k.m2v") pictures decoded"
    [ "$(tail -c 4 "$out/stop_$k.m2v" | od -An -tx1 | tr -d ' \n')" = 000001b7 ] || say "stop_$k: no sequence end"
  fi
done

# A second run on the same block (the filter's next start) codes the same
# stream again: Init dropped the first run and reset every field.
run_host again "${dvd[@]}" --stop-after 20 --out "$out/again1.m2v" --again "$out/again2.m2v" || say "again: host failed"
[ -s "$out/again1.m2v" ] && cmp -s "$out/again1.m2v" "$out/again2.m2v" || say "again: the second run differs"

# A write answered 0 ends all writing with 1.
run_host refused "${dvd[@]}" --refuse-after 3 --out "$out/refused.m2v" --writes "$out/refused.writes" ||
  say "refused: the run did not end with 1"
[ "$(wc -l < "$out/refused.writes")" = 3 ] || say "refused: $(wc -l < "$out/refused.writes") writes taken, want 3"
expect_log refused "after 1"

# Stills as the menu encoder codes them: one intra picture per attempt, the
# run reports no GOPs left, and higher attempts never code larger.
last=
for attempt in 0 1 2 5 10 31; do
  name=still_$attempt
  run_host "$name" "${vcd[@]}" --still --pictures 1 --N 1 --M 0 --mode 3 --attempt $attempt --out "$out/$name.m1v" ||
    say "$name: the still loop did not end with 0"
  expect_log "$name" "gop 0"
  expect_log "$name" "remaining 0"
  types=$(ffprobe -v error -show_entries frame=pict_type -of default=nw=1 "$out/$name.m1v" | sed -n 's/^pict_type=//p' | tr -d '\n')
  [ "$types" = I ] || say "$name: pictures $types"
  size=$(stat -c %s "$out/$name.m1v")
  [ -z "$last" ] || [ "$size" -le "$last" ] || say "$name: $size bytes, more than the attempt before ($last)"
  last=$size
  echo "$name: $size bytes"
done
[ "$(stat -c %s "$out/still_0.m1v")" -gt "$(stat -c %s "$out/still_31.m1v")" ] || say "stills: no attempt coded smaller"

# The eight frame rates, MPEG-1 and MPEG-2.
# rate | ffprobe's rate
while IFS='|' read -r rate fraction; do
  for codec in 1 2; do
    name=rate_${rate}_$codec
    run_host "$name" "${vcd[@]}" --profile 0 --codec $codec --rate "$rate" --stop-after 4 --out "$out/$name.m2v" ||
      say "$name: host failed"
    got=$(ffprobe -v error -show_entries stream=r_frame_rate -of default=nw=1 "$out/$name.m2v" | sed -n "s/^r_frame_rate=//p")
    [ "$got" = "$fraction" ] || say "$name: frame rate $got, want $fraction"
  done
done <<'TABLE'
23976|24000/1001
24000|24/1
25000|25/1
29970|30000/1001
30000|30/1
50000|50/1
59940|60000/1001
60000|60/1
TABLE

# The presets as named: codec, chroma, intra-only coding and the peak rate
# the sequence header gives (constant bit rate unless the preset varies it).
# preset | codec | pixel format | intra only | header bit rate
header_rate() {
  python3 - "$1" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read()
i = d.find(b'\x00\x00\x01\xb3') + 4
rate = (d[i + 4] << 10 | d[i + 5] << 2 | d[i + 6] >> 6) * 400
j = d.find(b'\x00\x00\x01\xb5', i)
if j > 0 and d[j + 4] >> 4 == 1:  # MPEG-2: 12 more high bits in the extension
    rate += ((d[j + 6] & 0x1f) << 7 | d[j + 7] >> 1) * 400 << 18
print(rate)
PY
}
while IFS='|' read -r preset codec pixfmt intra peak; do
  name=preset_$preset
  run_host "$name" "${vcd[@]}" --profile "$preset" --codec 0 --bitrate 3000000 --stop-after 6 --out "$out/$name.m2v" ||
    say "$name: host failed"
  info=$(ffprobe -v error -show_streams "$out/$name.m2v")
  [ "$(probe_value codec_name <<<"$info")" = "$codec" ] || say "$name: codec $(probe_value codec_name <<<"$info")"
  [ "$(probe_value pix_fmt <<<"$info")" = "$pixfmt" ] || say "$name: pixel format $(probe_value pix_fmt <<<"$info")"
  types=$(ffprobe -v error -show_entries frame=pict_type -of default=nw=1 "$out/$name.m2v" | sed -n 's/^pict_type=//p' | tr -d '\n')
  if [ "$intra" = 1 ]; then [ "$types" = IIIIII ] || say "$name: pictures $types, want intra only"
  else [ "$types" != IIIIII ] || say "$name: intra only"; fi
  got=$(header_rate "$out/$name.m2v")
  [ "$got" = "$peak" ] || say "$name: header bit rate $got, want $peak"
done <<'TABLE'
1|mpeg1video|yuv420p|0|1150000
2|mpeg2video|yuv420p|0|2520000
3|mpeg2video|yuv420p|0|3000000
4|mpeg2video|yuv420p|0|4000000
5|mpeg2video|yuv420p|0|8000000
6|mpeg2video|yuv420p|0|12000000
9|mpeg2video|yuv420p|0|45000000
10|mpeg2video|yuv422p|1|50000000
11|mpeg2video|yuv420p|1|3000000
12|mpeg2video|yuv422p|1|3000000
16|mpeg1video|yuv420p|0|2000000
19|mpeg1video|yuv420p|0|6000000
51|mpeg1video|yuv420p|0|6000000
52|mpeg2video|yuv420p|0|6000000
TABLE

# Parameters the engine refuses: Encode above 1, nothing written.
# name | options
while IFS='|' read -r name opts; do
  # shellcheck disable=SC2086
  run_host "$name" --in "$in/vcd_pal.yuv" --out "$out/$name.m2v" $opts && say "$name: the run succeeded"
  code=$(sed -n 's/^encode //p' "$out/$name.log")
  [ -n "$code" ] && [ "$code" -gt 1 ] || say "$name: Encode answered '$code'"
  [ ! -s "$out/$name.m2v" ] || say "$name: $(stat -c %s "$out/$name.m2v") bytes written"
done <<'TABLE'
width_0|--width 0 --height 288 --rate 25000
rate_12345|--width 352 --height 288 --rate 12345
odd_height|--width 352 --height 287 --rate 25000
unknown_preset|--width 352 --height 288 --rate 25000 --profile 77
mpeg1_422|--width 352 --height 288 --rate 25000 --codec 1 --chroma422 1
TABLE

[ $fail = 0 ] && echo ok
exit $fail
