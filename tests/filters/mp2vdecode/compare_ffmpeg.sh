#!/usr/bin/env bash
# Decodes every test stream with the harness (under Wine) and compares with
# ffmpeg: the frame count must be equal, every frame's Y PSNR must reach the
# stream's bound, and the picture types in display order must equal
# ffprobe's.  Usage: compare_ffmpeg.sh HARNESS.exe
set -uo pipefail
harness=$1
dir=$MVX_FIXTURE_DIR/mp2vdecode
# Lowest Y PSNR accepted per stream (dB). Our reconstruction leaves out
# saturation and mismatch control, and its inverse DCT is not ffmpeg's, so
# it is close, not equal; the long P chain of the dual-prime stream drifts
# most.
declare -A bound=(
  [mpeg1]=55 [mpeg1_slices]=55 [mpeg2_b]=55 [mpeg2_interlaced]=55
  [mpeg2_altscan]=55 [mpeg2_matrices]=55 [mpeg2_slices]=55 [mpeg2_vbr]=50
  [mpeg2_dualprime]=50 [mpeg2_manyslices]=55 [mpeg2_fields]=52
  [mpeg2_hd_slices]=55
)
failed=0
for name in "${!bound[@]}"; do
  size=$(cat "$dir/$name.size")
  if ! "$MVX_EMULATOR" "$harness" "$dir/$name.m2v" "$dir/$name.ours.yuv" --types "$dir/$name.ours.types" >/dev/null; then
    echo "$name: the harness failed"
    failed=1
    continue
  fi
  printf '%s: ' "$name"
  "$dir/yuv_psnr" "${size%x*}" "${size#*x}" "$dir/$name.ours.yuv" "$dir/$name.ref.yuv" "${bound[$name]}" || failed=1
  if ! cmp -s "$dir/$name.ours.types" "$dir/$name.types"; then
    echo "$name: picture types differ: $(tr -d '\n' < "$dir/$name.ours.types") vs $(tr -d '\n' < "$dir/$name.types")"
    failed=1
  fi
done
exit $failed
