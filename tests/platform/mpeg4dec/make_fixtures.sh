#!/usr/bin/env bash
# An MPEG-4 AVI for the MPEG-4 decoder, made by ffmpeg: 25 pictures of a
# moving pattern, ffprobe's list of its video packets (size and file
# offset), ffmpeg's own decode of them as bottom-up RGB24 and the bare
# elementary stream (damage seeds).
set -euo pipefail
out=$1/mpeg4dec
mkdir -p "$out"
ff() { ffmpeg -nostdin -v error -y "$@"; }
[ -s "$out/clip.avi" ] || ff -f lavfi -i testsrc2=size=176x144:rate=25 -t 1 -c:v mpeg4 -q:v 4 -g 12 -vtag XVID \
  "$out/clip.avi"
[ -s "$out/clip.packets" ] || ffprobe -v error -select_streams v -show_entries packet=size,pos -of csv=p=0 \
  "$out/clip.avi" > "$out/clip.packets"
[ -s "$out/clip.bgr" ] || ff -i "$out/clip.avi" -vf "vflip,scale=flags=bilinear,format=bgr24" -f rawvideo \
  "$out/clip.bgr"
[ -s "$out/clip.m4v" ] || ff -i "$out/clip.avi" -c:v copy -f m4v "$out/clip.m4v"
# ffmpeg's default MPEG (an MPEG-1 system stream with B pictures), 2 s, for
# the MPEG-1 decoder behind the splitter, and its bare video (damage seed).
[ -s "$out/mpeg1.mpg" ] || ff -f lavfi -i testsrc=size=320x240:rate=25 -t 2 -bf 2 "$out/mpeg1.mpg"
[ -s "$out/mpeg1.m1v" ] || ff -i "$out/mpeg1.mpg" -c:v copy -f mpeg1video "$out/mpeg1.m1v"
