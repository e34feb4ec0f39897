#!/usr/bin/env bash
# Judges the streams videoencoder_outputs left in fixtures/videoencoder/out:
# ffprobe reads size, profile and level; the frame count is the input's;
# ffmpeg decodes every frame and its Y PSNR against the source (scaled to
# the coded size), and that of U and V, stays above the case's bound, which a flipped or colour-
# swapped picture misses; B pictures only where the settings ask for them;
# the samples' sync flags fall exactly on ffprobe's key packets; 29.97 fps
# streams state 30000/1001, the others 25/1.
set -uo pipefail
dir=$1/videoencoder
out=$dir/out
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
probe() { ffprobe -v error -select_streams v:0 -show_entries "stream=$2" -of default=nw=1:nk=1 "$1" | head -1; }

[ -s "$out/cases.txt" ] || { echo "FAIL: no case list"; exit 1; }
while read -r name ext w h rest; do
  IFS='|' read -r profile level bframes ref psnr rate <<<"${rest%$'\r'}"
  f=$out/$name.$ext
  [ -s "$f" ] || { fail "$name: no stream"; continue; }
  got="$(probe "$f" width)x$(probe "$f" height)"
  [ "$got" = "${w}x$h" ] || fail "$name: size $got, not ${w}x$h"
  got=$(probe "$f" profile)
  [[ "$got" == *"$profile"* ]] || fail "$name: profile '$got', not '$profile'"
  got=$(probe "$f" level)
  [ "$got" = "$level" ] || fail "$name: level $got, not $level"
  frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$f")
  [ "$frames" = 30 ] || fail "$name: $frames frames decoded, not 30"
  types=$(ffprobe -v error -select_streams v:0 -show_entries frame=pict_type -of csv=p=0 "$f" | tr -d '\n,')
  case $bframes in
    none) [[ "$types" != *B* ]] || fail "$name: B pictures ($types)" ;;
    some) [[ "$types" == *B* ]] || fail "$name: no B pictures ($types)" ;;
  esac
  keys=$(ffprobe -v error -select_streams v:0 -show_entries packet=flags -of csv=p=0 "$f" |
    awk '{print (index($0, "K") ? 1 : 0)}' | tr -d '\n')
  syncs=$(awk '{print $3}' "$out/$name.times" | tr -d '\r\n')
  [ -n "$keys" ] && [ "$keys" = "$syncs" ] || fail "$name: key packets $keys, sync points $syncs"
  got=$(probe "$f" r_frame_rate)
  [ "$got" = "$rate" ] || fail "$name: frame rate $got, not $rate"
  src=${ref#src}; src=${src%.yuv}
  stats=$(mktemp)
  ffmpeg -nostdin -v error -i "$f" -f rawvideo -pix_fmt yuv420p -s "$src" -i "$dir/$ref" -lavfi \
    "[0:v]settb=1/25,setpts=N[a];[1:v]scale=$w:$h:flags=bicubic,settb=1/25,setpts=N[r];[a][r]psnr=stats_file=$stats" \
    -f null - || fail "$name: ffmpeg could not compare"
  min=$(sed -n 's/.*psnr_y:\([0-9.inf]*\).*/\1/p' "$stats" | sed 's/inf/99/' | sort -g | head -1)
  # Swapped chroma leaves Y as it is: U and V are held to the bound too.
  cmin=$(grep -o 'psnr_[uv]:[0-9.inf]*' "$stats" | cut -d: -f2 | sed 's/inf/99/' | sort -g | head -1)
  n=$(wc -l <"$stats")
  rm -f "$stats"
  [ "$n" = 30 ] || fail "$name: $n frames compared"
  awk -v m="${min:-0}" -v b="$psnr" 'BEGIN { exit !(m > b) }' || fail "$name: Y PSNR $min dB, bound $psnr"
  awk -v m="${cmin:-0}" -v b="$psnr" 'BEGIN { exit !(m > b) }' || fail "$name: U/V PSNR $cmin dB, bound $psnr"
  echo "$name: ${w}x$h, $frames frames, PSNR >= $min dB (Y), $cmin dB (U, V), types $types"
done <"$out/cases.txt"
# The same encoders in front of the MP4 multiplexer: the file holds every
# frame at the encoder's size and exact rate, and ffmpeg decodes them all.
while read -r name codec w h rate; do
  rate=${rate%$'\r'}
  f=$out/$name.mp4
  [ -s "$f" ] || { fail "$name.mp4: no file"; continue; }
  got="$(probe "$f" codec_name) $(probe "$f" width)x$(probe "$f" height) $(probe "$f" r_frame_rate)"
  [ "$got" = "$codec ${w}x$h $rate" ] || fail "$name.mp4: $got, not $codec ${w}x$h $rate"
  n=$(ffmpeg -nostdin -v error -i "$f" -f framemd5 - | grep -vc '^#')
  [ "$n" = 30 ] || fail "$name.mp4: $n frames decoded, not 30"
  echo "$name.mp4: $got, $n frames"
done <"$out/mp4cases.txt"
[ "$fails" = 0 ] || { echo "$fails failures"; exit 1; }
echo "all streams pass"
