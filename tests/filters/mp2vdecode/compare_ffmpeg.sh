#!/usr/bin/env bash
# Decodes every test stream with the harness (under Wine) and compares with
# ffmpeg and libmpeg2 (mpeg2dec): the frame count must be equal, every
# frame's Y PSNR must reach the stream's bound, no sample may differ from
# ffmpeg's by more than the stream's largest difference, nor from libmpeg2's
# by more than that difference and libmpeg2's own from ffmpeg's together,
# and the picture types in display order must equal ffprobe's.
# Usage: compare_ffmpeg.sh HARNESS.exe
set -uo pipefail
harness=$1
here=$(cd "$(dirname "$0")" && pwd)
dir=$MVX_FIXTURE_DIR/mp2vdecode
# Lowest Y PSNR accepted per stream (dB). Reconstruction is the standard's
# (saturation, mismatch control, exact prediction), but the inverse DCT is
# not ffmpeg's: both meet IEEE 1180, so they differ by 1 here and there in
# every transformed block, and a predicted picture carries the difference
# of its reference on. The PSNR hides a wrong block among many right ones:
# the largest difference per sample shows one.
declare -A bound=(
  [mpeg1]=60 [mpeg1_slices]=60 [mpeg2_b]=60 [mpeg2_interlaced]=60
  [mpeg2_altscan]=60 [mpeg2_matrices]=60 [mpeg2_slices]=60 [mpeg2_vbr]=60
  [mpeg2_dualprime]=58 [mpeg2_manyslices]=60 [mpeg2_fields]=60
  [mpeg2_hd_slices]=60 [pal_dvd]=60 [mpeg2_intra_limit]=60 [mpeg2_qscale1]=60
  [mpeg2_flat8]=56 [mpeg2_longgop]=58
)
# Largest difference of one sample from ffmpeg's decoding. Intra pictures
# differ by 1 at most; through the predicted pictures of a GOP the
# differences of the two inverse transforms add up where pictures keep
# their detail, as they do between libmpeg2 and ffmpeg (3 in the GOPs of
# 12 and 15 pictures, 17 in the GOP of 100). Measured: 1 (intra only, the
# field pictures), 2-4 (GOPs of 12-15), 6 (the DVD stream's 14 P pictures
# in a row), 16 (the GOP of 100).
declare -A largest=(
  [mpeg1]=4 [mpeg1_slices]=4 [mpeg2_b]=4 [mpeg2_interlaced]=4
  [mpeg2_altscan]=4 [mpeg2_matrices]=4 [mpeg2_slices]=4 [mpeg2_vbr]=4
  [mpeg2_dualprime]=5 [mpeg2_manyslices]=4 [mpeg2_fields]=2
  [mpeg2_hd_slices]=4 [pal_dvd]=7 [mpeg2_intra_limit]=1 [mpeg2_qscale1]=4
  [mpeg2_flat8]=4 [mpeg2_longgop]=20
)
failed=0
for name in "${!bound[@]}"; do
  size=$(cat "$dir/$name.size")
  w=${size%x*} h=${size#*x}
  if ! "$MVX_EMULATOR" "$harness" "$dir/$name.m2v" "$dir/$name.ours.yuv" --types "$dir/$name.ours.types" >/dev/null; then
    echo "$name: the harness failed"
    failed=1
    continue
  fi
  printf '%s against ffmpeg: ' "$name"
  "$dir/yuv_psnr" "$w" "$h" "$dir/$name.ours.yuv" "$dir/$name.ref.yuv" "${bound[$name]}" "${largest[$name]}" || failed=1
  if ! cmp -s "$dir/$name.ours.types" "$dir/$name.types"; then
    echo "$name: picture types differ: $(tr -d '\n' < "$dir/$name.ours.types") vs $(tr -d '\n' < "$dir/$name.types")"
    failed=1
  fi
  # libmpeg2 decodes what ffmpeg does, within its own difference from it.
  python3 "$here/libmpeg2_yuv.py" "$dir/$name.m2v" "$dir/$name.libmpeg2.yuv" "$size" >/dev/null || {
    echo "$name: mpeg2dec failed"
    failed=1
    continue
  }
  theirs=$("$dir/yuv_psnr" "$w" "$h" "$dir/$name.libmpeg2.yuv" "$dir/$name.ref.yuv" 0 0 | sed -n 's/.*largest difference \([0-9]*\).*/\1/p')
  if [ "${theirs:-999}" -gt "${largest[$name]}" ]; then
    echo "$name: libmpeg2 differs from ffmpeg by $theirs, more than the bound"
    failed=1
  fi
  printf '%s against libmpeg2 (%s from ffmpeg): ' "$name" "$theirs"
  "$dir/yuv_psnr" "$w" "$h" "$dir/$name.ours.yuv" "$dir/$name.libmpeg2.yuv" "$((bound[$name] - 3))" \
    "$((largest[$name] + theirs))" || failed=1
done
exit $failed
