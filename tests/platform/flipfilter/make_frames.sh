#!/usr/bin/env bash
# make_frames.sh FIXTURE_DIR: one 50 x 30 RGB24 test picture (top-down
# bgr24, as ffmpeg writes it) and ffmpeg's quarter turns of it.
set -euo pipefail
out=$1/flipfilter
mkdir -p "$out"
ff() { ffmpeg -v error -y "$@"; }
ff -f lavfi -i testsrc=size=50x30:rate=1 -frames:v 1 -pix_fmt bgr24 -f rawvideo "$out/in.bgr24"
raw=(-f rawvideo -pix_fmt bgr24 -s 50x30 -i "$out/in.bgr24")
ff "${raw[@]}" -vf transpose=clock -f rawvideo -pix_fmt bgr24 "$out/turn90.bgr24"
ff "${raw[@]}" -vf hflip,vflip -f rawvideo -pix_fmt bgr24 "$out/turn180.bgr24"
ff "${raw[@]}" -vf transpose=cclock -f rawvideo -pix_fmt bgr24 "$out/turn270.bgr24"
