#!/usr/bin/env bash
# Inputs of the engine checks, made by the host's ffmpeg into
# $1/mp2vencode/in: raw planar pictures of testsrc2 per format and of
# detailed and noisy content (the engine host feeds them to getVideo) and
# MP2 audio for the multiplexers.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$1/mp2vencode
rm -rf "$dir"; mkdir -p "$dir/in" "$dir/out"
cd "$dir/in"
ff() { ffmpeg -nostdin -v error -y "$@"; }

# name | size | rate | pixel format | pictures
while IFS='|' read -r name size rate fmt frames; do
  ff -f lavfi -i "testsrc2=size=$size:rate=$rate" -frames:v "$frames" -pix_fmt "$fmt" -f rawvideo "$name.yuv"
done <<'TABLE'
dvd_pal|720x576|25|yuv420p|75
dvd_ntsc|720x480|30000/1001|yuv420p|60
svcd_pal|480x576|25|yuv420p|75
vcd_pal|352x288|25|yuv420p|75
vcd_ntsc|352x240|30000/1001|yuv420p|60
svcd_ntsc|480x480|30000/1001|yuv420p|60
dvd_422|720x576|25|yuv422p|30
TABLE
# Pictures the disc rates cannot code finely: a cellular automaton's fine
# texture, and noise in every sample of every picture.
ff -f lavfi -i cellauto=size=352x288:rate=25 -frames:v 75 -pix_fmt yuv420p -f rawvideo vcd_detail.yuv
ff -f lavfi -i cellauto=size=480x576:rate=25 -frames:v 75 -pix_fmt yuv420p -f rawvideo svcd_detail.yuv
ff -f lavfi -i "nullsrc=size=352x288:rate=25,geq=lum='random(1)*255':cb='random(2)*255':cr='random(3)*255'" \
  -frames:v 75 -pix_fmt yuv420p -f rawvideo vcd_noise.yuv
ff -f lavfi -i cellauto=size=720x576:rate=25 -frames:v 75 -pix_fmt yuv420p -f rawvideo dvd_detail.yuv
ff -f lavfi -i "nullsrc=size=720x576:rate=25,geq=lum='random(1)*255':cb='random(2)*255':cr='random(3)*255'" \
  -frames:v 75 -pix_fmt yuv420p -f rawvideo dvd_noise.yuv
ff -f lavfi -i sine=frequency=440:duration=3:sample_rate=48000 -ac 2 -c:a mp2 -b:a 224k audio48.mp2
ff -f lavfi -i sine=frequency=440:duration=3:sample_rate=44100 -ac 2 -c:a mp2 -b:a 224k audio44.mp2

g++ -O2 -o "$dir/yuv_psnr" "$here/../../support/host/yuv_psnr.cpp"
