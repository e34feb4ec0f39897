#!/usr/bin/env bash
# Raw pictures for the encoder's graph runs, made by the host's ffmpeg into
# $1/mp2vencode_graph/in: testsrc2 in each input format the encoder takes
# (RGB flipped bottom-up, as DirectShow carries it) and the yuv420p
# references the PSNR tool compares against.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$1/mp2vencode_graph
rm -rf "$dir"; mkdir -p "$dir/in" "$dir/out"
cd "$dir/in"
ff() { ffmpeg -nostdin -v error -y "$@"; }
src() { echo "testsrc2=size=$1:rate=$2"; }

ff -f lavfi -i "$(src 720x576 25)" -frames:v 250 -pix_fmt yuyv422 -f rawvideo pal.yuy2
ff -f lavfi -i "$(src 720x576 25)" -frames:v 250 -pix_fmt yuv420p -f rawvideo pal.ref
ff -f lavfi -i "$(src 720x576 25)" -frames:v 10 -pix_fmt uyvy422 -f rawvideo pal.uyvy
ff -f lavfi -i "$(src 720x576 25)" -frames:v 10 -pix_fmt yuv420p -f rawvideo pal.i420
ff -f lavfi -i "$(src 720x576 25)" -frames:v 10 -vf vflip -pix_fmt bgr24 -f rawvideo pal.rgb24
ff -f lavfi -i "$(src 720x576 25)" -frames:v 10 -vf vflip -pix_fmt bgra -f rawvideo pal.rgb32
ff -f lavfi -i "$(src 640x480 25)" -frames:v 10 -vf vflip -pix_fmt bgra -f rawvideo vga.rgb32
ff -f lavfi -i "$(src 1920x1080 25)" -frames:v 5 -pix_fmt yuyv422 -f rawvideo hd.yuy2
ff -f lavfi -i "$(src 352x288 30000/1001)" -frames:v 60 -pix_fmt yuv420p -f rawvideo sif2997.i420
ff -f lavfi -i "$(src 352x288 25)" -frames:v 50 -pix_fmt yuv420p -f rawvideo sif25.i420
g++ -O2 -o "$dir/yuv_psnr" "$here/../../../support/host/yuv_psnr.cpp"
