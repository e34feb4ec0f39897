#!/usr/bin/env bash
# The engine on ffmpeg-made pictures, as the filter drives it: ffprobe reads
# the format of each stream, ffmpeg decodes it silently and as many pictures
# as were fed, its lowest Y PSNR reaches the case's bound, and the
# multiplexers and authoring tools of each disc take it.
#   check_engine_streams.sh HOST_EXE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=engine_case.sh
. "$here/engine_case.sh"
prepare_host "$1"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT

# name | input | size | pixel format | host options | codec | rate | frames | N | M | min PSNR
while IFS='|' read -r name input size pixfmt opts codec rate frames N M psnr; do
  w=${size%x*} h=${size#*x}
  es=$out/$name.m2v
  # shellcheck disable=SC2086
  if ! run_host "$name" --in "$in/$input.yuv" --out "$es" --width "$w" --height "$h" $opts; then
    say "$name: the host failed: $(cat "$out/$name.log" "$out/$name.err")"; continue
  fi
  grep -qx "pictures $frames" "$out/$name.log" || say "$name: pictures fed: $(cat "$out/$name.log")"
  info=$(ffprobe -v error -show_streams "$es")
  for kv in "codec_name=$codec" "r_frame_rate=$rate" "pix_fmt=$pixfmt" "width=$w" "height=$h"; do
    [ "$kv" != "r_frame_rate=-" ] || continue
    grep -qx "$kv" <<<"$info" || say "$name: ffprobe: want $kv, stream: $(grep -E "^(${kv%%=*})=" <<<"$info")"
  done
  # Silent decode, the pictures fed, and the quality.
  errors=$(ffmpeg -nostdin -v error -i "$es" -fps_mode passthrough -f rawvideo -pix_fmt yuv420p -y "$tmp/dec.yuv" 2>&1)
  [ -z "$errors" ] || say "$name: the decoder complains: $errors"
  if [ "$pixfmt" = yuv420p ]; then ref=$in/$input.yuv
  else
    ffmpeg -nostdin -v error -f rawvideo -pix_fmt "$pixfmt" -s "$size" -i "$in/$input.yuv" -f rawvideo \
      -pix_fmt yuv420p -y "$tmp/ref.yuv"; ref=$tmp/ref.yuv
  fi
  "$fixture/yuv_psnr" "$w" "$h" "$tmp/dec.yuv" "$ref" "$psnr" > "$tmp/psnr.txt" ||
    say "$name: $(cat "$tmp/psnr.txt")"
  echo "$name: $(cat "$tmp/psnr.txt")"
  # The picture pattern in display order: I every N, P every M, B between;
  # the stream's last anchor may come early (the tail is not checked).
  types=$(ffprobe -v error -show_entries frame=pict_type -of default=nw=1 "$es" | sed -n 's/^pict_type=//p' | tr -d '\n')
  [ "${#types}" = "$frames" ] || say "$name: $frames pictures fed, ${#types} decoded"
  want=$(awk -v n="$frames" -v N="$N" -v M="$M" 'BEGIN { for (i = 0; i < n; i++) {
           p = i % N; printf "%s", p == 0 ? "I" : (M > 1 && p % M ? "B" : "P") } }')
  keep=$((frames - M))
  [ "${types:0:$keep}" = "${want:0:$keep}" ] || say "$name: picture types $types, want $want"
done <<'TABLE'
dvd|dvd_pal|720x576|yuv420p|--rate 25000 --profile 3 --bitrate 6000000 --vbr 1 --N 15 --M 3 --aspect 3|mpeg2video|25/1|75|15|3|41
dvd_ntsc_interlaced|dvd_ntsc|720x480|yuv420p|--rate 29970 --profile 3 --bitrate 6000000 --vbr 1 --N 18 --M 3 --interlaced 1 --tff 1|mpeg2video|30000/1001|60|18|3|40
vcd|vcd_pal|352x288|yuv420p|--rate 25000 --codec 1 --profile 1 --N 15 --M 3|mpeg1video|25/1|75|15|3|34
vcd_ntsc|vcd_ntsc|352x240|yuv420p|--rate 29970 --codec 1 --profile 1 --N 18 --M 3|mpeg1video|30000/1001|60|18|3|36
svcd_ntsc|svcd_ntsc|480x480|yuv420p|--rate 29970 --profile 2 --bitrate 2400000 --vbr 1 --N 18 --M 3|mpeg2video|30000/1001|60|18|3|41
svcd|svcd_pal|480x576|yuv420p|--rate 25000 --profile 2 --bitrate 2400000 --vbr 1 --N 15 --M 3|mpeg2video|25/1|75|15|3|41
dvd_gop_capped|dvd_pal|720x576|yuv420p|--rate 25000 --profile 3 --bitrate 6000000 --vbr 1 --N 30 --M 3|mpeg2video|25/1|75|15|3|41
bottom_first|dvd_ntsc|720x480|yuv420p|--rate 29970 --profile 3 --bitrate 6000000 --vbr 1 --N 18 --M 3 --interlaced 1 --tff 0|mpeg2video|30000/1001|60|18|3|40
chroma422|dvd_422|720x576|yuv422p|--rate 25000 --chroma422 1 --bitrate 15000000 --vbr 1 --N 12 --M 3|mpeg2video|25/1|30|12|3|41
film_flags|dvd_ntsc|720x480|yuv420p|--rate 29970 --profile 3 --bitrate 6000000 --vbr 1 --N 12 --M 1 --rff 1,3,5,8|mpeg2video|-|60|12|1|40
TABLE

# What the sequence headers promise.
# name | profile | aspect | field order | max bit rate | buffer size
while IFS='|' read -r name profile dar order maxrate buffer; do
  info=$(ffprobe -v error -show_streams "$out/$name.m2v")
  [ "$(probe_value profile <<<"$info")" = "$profile" ] || say "$name: profile $(probe_value profile <<<"$info")"
  [ "$(probe_value display_aspect_ratio <<<"$info")" = "$dar" ] ||
    say "$name: aspect $(probe_value display_aspect_ratio <<<"$info"), want $dar"
  [ "$(probe_value field_order <<<"$info")" = "$order" ] ||
    say "$name: field order $(probe_value field_order <<<"$info"), want $order"
  got_max=$(probe_value max_bitrate <<<"$info") got_buffer=$(probe_value buffer_size <<<"$info")
  [ -n "$got_max" ] && [ "$got_max" -le "$maxrate" ] || say "$name: max bit rate $got_max above $maxrate"
  [ "$got_buffer" = "$buffer" ] || say "$name: buffer size $got_buffer, want $buffer"
done <<'TABLE'
dvd|Main|16:9|progressive|9800000|1835008
dvd_ntsc_interlaced|Main|4:3|tt|9800000|1835008
svcd|Main|4:3|progressive|2520000|1835008
chroma422|4:2:2|4:3|progressive|50000000|9437184
film_flags|Main|4:3|progressive|9800000|1835008
bottom_first|Main|4:3|bb|9800000|1835008
TABLE
# MPEG-1 sequence headers are read here: ffprobe gives no buffer size for
# them. The pel aspect of PAL VCD reads back as 1958:1467 (4:3 on 352 x 288).
vcd_header=$(python3 - "$out/vcd.m2v" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read()
i = d.find(b'\x00\x00\x01\xb3') + 4
bits = int.from_bytes(d[i:i + 8], 'big')
field = lambda at, n: (bits >> (64 - at - n)) & ((1 << n) - 1)
print(field(24, 4), field(32, 18) * 400, field(51, 10) * 16384, field(61, 1))
PY
)
[ "$vcd_header" = "8 1150000 327680 1" ] ||
  say "vcd: sequence header aspect, bit rate, buffer, constrained: $vcd_header, want 8 1150000 327680 1"
vcd_dar=$(ffprobe -v error -show_streams "$out/vcd.m2v" | probe_value display_aspect_ratio)
[ "$vcd_dar" = 1958:1467 ] || say "vcd: display aspect $vcd_dar"

# SVCD pictures carry scan-offset user data.
user_data=$(python3 -c 'import sys; print(open(sys.argv[1], "rb").read().count(b"\x00\x00\x01\xb2"))' "$out/svcd.m2v")
[ "$user_data" -ge 75 ] || say "svcd: $user_data user data blocks for 75 pictures"

# Film flags: exactly the flagged pictures repeat a field.
repeats=$(ffprobe -v error -show_entries frame=repeat_pict -of default=nw=1 "$out/film_flags.m2v" |
          awk -F= '$1 == "repeat_pict" { if ($2 == 1) printf "%s%d", n++ ? "," : "", i; i++ }')
[ "$repeats" = "1,3,5,8" ] || say "film_flags: repeat_pict 1 on pictures '$repeats', want 1,3,5,8"

# Discs: mplex multiplexes each with MP2 audio and the disc tools take it.
if mplex -v 0 -f 1 -o "$tmp/vcd.mpg" "$out/vcd.m2v" "$in/audio44.mp2" >"$tmp/mplex.log" 2>&1; then
  (cd "$tmp" && vcdimager -t vcd2 -c vcd.cue -b vcd.bin vcd.mpg >"$tmp/vcdimager.log" 2>&1) ||
    say "vcdimager -t vcd2 refuses the VCD stream: $(tail -5 "$tmp/vcdimager.log")"
else say "mplex -f 1 refuses the VCD stream: $(tail -5 "$tmp/mplex.log")"; fi
if mplex -v 0 -f 1 -o "$tmp/vcd_ntsc.mpg" "$out/vcd_ntsc.m2v" "$in/audio44.mp2" >"$tmp/mplex.log" 2>&1; then
  (cd "$tmp" && vcdimager -t vcd2 -c vcdn.cue -b vcdn.bin vcd_ntsc.mpg >"$tmp/vcdimager.log" 2>&1) ||
    say "vcdimager -t vcd2 refuses the NTSC VCD stream: $(tail -5 "$tmp/vcdimager.log")"
else say "mplex -f 1 refuses the NTSC VCD stream: $(tail -5 "$tmp/mplex.log")"; fi
if mplex -v 0 -f 4 -o "$tmp/svcd_ntsc.mpg" "$out/svcd_ntsc.m2v" "$in/audio44.mp2" >"$tmp/mplex.log" 2>&1; then
  (cd "$tmp" && vcdimager -t svcd -c svcdn.cue -b svcdn.bin svcd_ntsc.mpg >"$tmp/vcdimager.log" 2>&1) ||
    say "vcdimager -t svcd refuses the NTSC SVCD stream: $(tail -5 "$tmp/vcdimager.log")"
else say "mplex -f 4 refuses the NTSC SVCD stream: $(tail -5 "$tmp/mplex.log")"; fi
if mplex -v 0 -f 4 -o "$tmp/svcd.mpg" "$out/svcd.m2v" "$in/audio44.mp2" >"$tmp/mplex.log" 2>&1; then
  (cd "$tmp" && vcdimager -t svcd -c svcd.cue -b svcd.bin svcd.mpg >"$tmp/vcdimager.log" 2>&1) ||
    say "vcdimager -t svcd refuses the SVCD stream: $(tail -5 "$tmp/vcdimager.log")"
else say "mplex -f 4 refuses the SVCD stream: $(tail -5 "$tmp/mplex.log")"; fi
if mplex -v 0 -f 8 -o "$tmp/dvd.mpg" "$out/dvd.m2v" "$in/audio48.mp2" >"$tmp/mplex.log" 2>&1; then
  if VIDEO_FORMAT=PAL dvdauthor -o "$tmp/dvd" -t "$tmp/dvd.mpg" >"$tmp/author.log" 2>&1 &&
     VIDEO_FORMAT=PAL dvdauthor -o "$tmp/dvd" -T >>"$tmp/author.log" 2>&1; then
    lsdvd "$tmp/dvd" >"$tmp/lsdvd.txt" 2>&1 || say "lsdvd refuses the DVD: $(cat "$tmp/lsdvd.txt")"
    grep -q '^Title: 01, Length: 00:00:0[23]' "$tmp/lsdvd.txt" || say "lsdvd reads no 3 s title: $(cat "$tmp/lsdvd.txt")"
  else say "dvdauthor refuses the DVD stream: $(tail -5 "$tmp/author.log")"; fi
else say "mplex -f 8 refuses the DVD stream: $(tail -5 "$tmp/mplex.log")"; fi

[ $fail = 0 ] && echo ok
exit $fail
