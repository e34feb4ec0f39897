#!/usr/bin/env bash
# Pictures for the converter checks against outside data, into
# $1/mp2vencode_convert: ffmpeg's testsrc2 at 720 x 576 packed as YUY2 and
# UYVY with ffmpeg's exact repacking of each to yuv422p, as I420, and as a
# bottom-up RGB24 bitmap with the planes a host script computes from it by
# the encoder's integer formulas.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$1/mp2vencode_convert
rm -rf "$dir"; mkdir -p "$dir"
cd "$dir"
ff() { ffmpeg -nostdin -v error -y "$@"; }
src="testsrc2=size=720x576:rate=25"
for fmt in yuyv422:yuy2 uyvy422:uyvy; do
  pix=${fmt%%:*} name=${fmt##*:}
  ff -f lavfi -i "$src" -frames:v 1 -pix_fmt "$pix" -f rawvideo "$name.raw"
  # Same chroma sampling both sides: swscale only moves the bytes.
  ff -f rawvideo -pix_fmt "$pix" -s 720x576 -i "$name.raw" -pix_fmt yuv422p -f rawvideo "${name}_422p.raw"
done
ff -f lavfi -i "$src" -frames:v 1 -pix_fmt yuv420p -f rawvideo i420.raw
# A Windows RGB24 bitmap: B, G, R per pixel, the bottom row first.
ff -f lavfi -i "$src" -frames:v 1 -vf vflip -pix_fmt bgr24 -f rawvideo rgb24_bottomup.raw
python3 "$here/rgb_formulas.py" rgb24_bottomup.raw 720 576 rgb24_expected.raw
