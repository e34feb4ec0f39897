#!/usr/bin/env bash
# check_streams.sh REQUANT_TOOL.exe: requantises every test stream at 100,
# 90, 70 and 60 % through the tool (under Wine) and judges each output:
# requant_check.py (100 % byte for byte; units outside slices identical; no
# picture larger than its source; within the share at every GOP boundary,
# and no more than 3 points below it on the DVD-like stream), ffmpeg decodes
# it without a message, with the input's frame count and picture types,
# and its mean Y PSNR against the input's decode reaches the stream's bound;
# the DVD-like stream also at 99 and 80 %.
# The DVD-like stream's PSNR at 70 % is printed beside ffmpeg re-encoding
# it to the same size; feeding it in pieces of 1 and 2048 bytes and of
# random sizes must give the same bytes.
set -uo pipefail
tool=$1
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$MVX_FIXTURE_DIR
work=$fixtures/mpegrequant/out
mkdir -p "$work"
# Lowest mean Y PSNR (dB) against the source's decode at 70 %, about 2 dB
# under what the engine reaches; at 90 % 2 dB more, at 60 % 3 dB less.
declare -A bound=(
  [mp2vdecode/mpeg1]=40 [mp2vdecode/mpeg1_slices]=36 [mp2vdecode/mpeg2_b]=40
  [mp2vdecode/mpeg2_interlaced]=39 [mp2vdecode/mpeg2_altscan]=44 [mp2vdecode/mpeg2_matrices]=36
  [mp2vdecode/mpeg2_dualprime]=41 [mp2vdecode/mpeg2_fields]=43 [mp2vdecode/mpeg2_slices]=37
  [mp2vdecode/mpeg2_vbr]=39 [mpegrequant/dvd]=42
)
# The field-picture stream codes residuals in its intra field only: what is
# left to shrink is too little to reach the share, so only its pictures
# (none larger) and its headers are checked.
declare -A noshare=([mp2vdecode/mpeg2_fields]=1)
failed=0
fail() { echo "$*"; failed=1; }

types() { ffprobe -v error -show_entries frame=pict_type -of csv=p=0 "$1" | tr -d '\n'; }
psnr() {
  ffmpeg -hide_banner -nostats -i "$1" -i "$2" -lavfi "[0][1]psnr" -f null - 2>&1 |
    sed -n 's/.*PSNR y:\([0-9.inf]*\).*/\1/p' | tail -1
}

for name in "${!bound[@]}"; do
  src=$fixtures/$name.m2v
  base=$work/$(basename "$name")
  want_types=$(types "$src")
  for percent in 100 90 70 60; do
    out=$base.$percent.m2v
    if ! "$MVX_EMULATOR" "$tool" "$src" "$out" $percent >/dev/null; then
      fail "$name $percent: the tool failed"
      continue
    fi
    args=()
    [ "$name" = mpegrequant/dvd ] && args=(--floor 3)
    [ -n "${noshare[$name]:-}" ] && args=(--no-share)
    python3 "$here/requant_check.py" "$src" "$out" $percent "${args[@]}" || failed=1
    [ $percent = 100 ] && continue
    messages=$(ffmpeg -v error -i "$out" -f null - 2>&1)
    [ -z "$messages" ] || fail "$name $percent: ffmpeg says: $(head -3 <<<"$messages")"
    got_types=$(types "$out")
    [ "$got_types" = "$want_types" ] || fail "$name $percent: picture types $got_types, not $want_types"
    p=$(psnr "$out" "$src")
    case $percent in 90) min=$((bound[$name] + 2)) ;; 70) min=${bound[$name]} ;; 60) min=$((bound[$name] - 3)) ;; esac
    echo "$name $percent: mean Y PSNR $p dB (bound $min)"
    awk -v p="$p" -v m="$min" 'BEGIN { exit !(p == "inf" || p + 0 >= m) }' || fail "$name $percent: PSNR $p below $min"
  done
done

# The DVD-like stream at the top of the range and between: the share and
# the 3 points below it, and a clean decode.
for percent in 99 80; do
  out=$work/dvd.$percent.m2v
  "$MVX_EMULATOR" "$tool" "$fixtures/mpegrequant/dvd.m2v" "$out" $percent >/dev/null || fail "dvd $percent: the tool failed"
  python3 "$here/requant_check.py" "$fixtures/mpegrequant/dvd.m2v" "$out" $percent --floor 3 || failed=1
  messages=$(ffmpeg -v error -i "$out" -f null - 2>&1)
  [ -z "$messages" ] || fail "dvd $percent: ffmpeg says: $(head -3 <<<"$messages")"
done

# ffmpeg re-encoding the DVD-like stream to the size of our 70 % output.
dvd=$fixtures/mpegrequant/dvd.m2v
size=$(stat -c %s "$work/dvd.70.m2v")
rate=$((size * 8 * 25 / 100))
ffmpeg -v error -y -i "$dvd" -c:v mpeg2video -b:v $rate -maxrate $((rate * 11 / 10)) -minrate 0 -bufsize 1835k \
  -g 12 -bf 2 -flags +ildct+ilme -top 1 "$work/dvd.ffmpeg70.m2v"
echo "mpegrequant/dvd 70: ours $(psnr "$work/dvd.70.m2v" "$dvd") dB in $size bytes," \
  "ffmpeg re-encoding $(psnr "$work/dvd.ffmpeg70.m2v" "$dvd") dB in $(stat -c %s "$work/dvd.ffmpeg70.m2v") bytes"

# The same output whatever the pieces the stream comes in.
for piece in 1 2048 0; do
  "$MVX_EMULATOR" "$tool" "$dvd" "$work/dvd.70.piece$piece.m2v" 70 $piece >/dev/null ||
    fail "pieces of $piece: the tool failed"
  cmp -s "$work/dvd.70.m2v" "$work/dvd.70.piece$piece.m2v" || fail "pieces of $piece (0: random) change the output"
done
exit $failed
