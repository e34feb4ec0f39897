#!/usr/bin/env bash
# Judges what the encoder's graph runs left in $1 (GraphOutputs.cpp): each
# stream's format and picture count by ffprobe, a silent decode by ffmpeg,
# its lowest Y PSNR against the source, its end code, the sink's record of
# sample sizes, stamps and ends of stream; the stopped run's partial
# stream, and the snapshots.
set -u
dir=$1
out=$dir/out in=$dir/in
rc=0
say() { echo "$*"; rc=1; }
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fact() { tr -d '\r' <"$out/$1.txt" 2>/dev/null | awk -v k="$2" '$1 == k {print $2}'; }

# name | codec | size | rate | aspect | pictures (n or min-max) | reference | min PSNR
while IFS='|' read -r name codec size rate dar frames ref psnr; do
  es=$out/$name.m2v
  [ -s "$es" ] || { say "$name: no stream"; continue; }
  w=${size%x*} h=${size#*x}
  info=$(ffprobe -v error -show_streams "$es")
  for kv in "codec_name=$codec" "width=$w" "height=$h" "r_frame_rate=$rate" "display_aspect_ratio=$dar"; do
    [ "${kv#*=}" != "-" ] || continue
    grep -qx "$kv" <<<"$info" || say "$name: want $kv, ffprobe: $(grep -E "^${kv%%=*}=" <<<"$info")"
  done
  errors=$(ffmpeg -nostdin -v error -i "$es" -fps_mode passthrough -f rawvideo -pix_fmt yuv420p -y "$tmp/dec.yuv" 2>&1)
  [ -z "$errors" ] || say "$name: the decoder complains: $errors"
  n=$(( $(stat -c %s "$tmp/dec.yuv") / (w * h * 3 / 2) ))
  lo=${frames%-*} hi=${frames#*-}
  { [ "$n" -ge "$lo" ] && [ "$n" -le "$hi" ]; } || say "$name: $n pictures, want $frames"
  tail=$(tail -c 4 "$es" | od -An -tx1 | tr -d ' \n')
  [ "$tail" = "000001b7" ] || say "$name: ends with $tail, not a sequence end code"
  if [ "$ref" != "-" ]; then
    head -c $((n * w * h * 3 / 2)) "$in/$ref" > "$tmp/ref.yuv"
    "$dir/yuv_psnr" "$w" "$h" "$tmp/dec.yuv" "$tmp/ref.yuv" "$psnr" > "$tmp/psnr.txt" || say "$name: $(cat "$tmp/psnr.txt")"
    echo "$name: $n pictures, $(cat "$tmp/psnr.txt")"
  else
    echo "$name: $n pictures"
  fi
  largest=$(fact "$name" largest)
  [ "${largest:-99999}" -le 32760 ] || say "$name: an output sample of $largest bytes"
  [ "$(fact "$name" bad_stamps)" = 0 ] || say "$name: $(fact "$name" bad_stamps) samples stamped unlike an input picture"
  [ "$(fact "$name" unstamped)" = 0 ] || say "$name: $(fact "$name" unstamped) samples without times"
  [ "$(fact "$name" eos)" = 1 ] || say "$name: $(fact "$name" eos) ends of stream"
done <<'TABLE'
dvd_yuy2|mpeg2video|720x576|25/1|16:9|250-250|pal.ref|34
dvd_uyvy|mpeg2video|720x576|25/1|16:9|10-10|pal.ref|34
dvd_i420|mpeg2video|720x576|25/1|16:9|10-10|pal.ref|34
dvd_yv12|mpeg2video|720x576|25/1|16:9|10-10|pal.ref|34
dvd_rgb24|mpeg2video|720x576|25/1|16:9|10-10|pal.ref|30
dvd_rgb32|mpeg2video|720x576|25/1|16:9|10-10|pal.ref|30
vcd_crop|mpeg1video|352x288|25/1|-|10-10|-|0
vcd_bilinear|mpeg1video|352x288|25/1|-|10-10|-|0
hdtv_prefilter|mpeg2video|1920x1080|25/1|-|5-5|-|0
studio422_resized|mpeg2video|704x576|25/1|-|10-10|-|0
ntsc_into_pal|mpeg2video|352x288|25/1|-|48-52|-|0
pal_into_ntsc|mpeg2video|352x288|30000/1001|-|58-62|-|0
no_adjust|mpeg2video|352x288|25/1|-|60-60|-|0
second_run|mpeg2video|720x576|25/1|16:9|50-50|pal.ref|34
gap|mpeg2video|720x576|25/1|16:9|10-10|pal.ref|34
TABLE

# 4:2:2 stays 4:2:2 through resize and prefilter.
grep -qx "pix_fmt=yuv422p" <<<"$(ffprobe -v error -show_streams "$out/studio422_resized.m2v")" ||
  say "studio422_resized: not 4:2:2"

# The stopped run: one end of stream, a stream that decodes (its last
# picture may be cut), fewer pictures than the source.
es=$out/stopped.m2v
if [ -s "$es" ]; then
  n=$(ffmpeg -nostdin -v quiet -i "$es" -f rawvideo -pix_fmt yuv420p - 2>/dev/null | wc -c)
  n=$((n / (720 * 576 * 3 / 2)))
  { [ "$n" -ge 1 ] && [ "$n" -lt 50 ]; } || say "stopped: $n pictures decoded"
  [ "$(fact stopped eos)" = 1 ] || say "stopped: $(fact stopped eos) ends of stream"
  echo "stopped: $n pictures"
else
  say "stopped: no stream"
fi

# Snapshots: the BMP sizes and formats; the YUY2 one through the engine's
# planar format back to RGB.
for s in "snap_yuy2|1244214|bgr24" "snap_rgb32|1658934|bgra bgr0"; do
  IFS='|' read -r name bytes fmts <<<"$s"
  f=$out/$name.bmp
  [ -s "$f" ] || { say "$name: no file"; continue; }
  [ "$(stat -c %s "$f")" = "$bytes" ] || say "$name: $(stat -c %s "$f") bytes, want $bytes"
  info=$(ffprobe -v error -show_streams "$f")
  grep -qx "width=720" <<<"$info" && grep -qx "height=576" <<<"$info" || say "$name: not 720 x 576"
  pf=$(sed -n 's/^pix_fmt=//p' <<<"$info")
  grep -qw -- "$pf" <<<"$fmts" || say "$name: pixel format $pf, want $fmts"
  [ -e "$out/${name}_none.bmp" ] && say "$name: a file written without a picture"
done
python3 "$(dirname "$0")/snap_pixels.py" "$in/pal.yuy2" "$out/snap_yuy2.bmp" 4 || rc=1
[ $rc = 0 ] && echo "graph outputs ok"
exit $rc
