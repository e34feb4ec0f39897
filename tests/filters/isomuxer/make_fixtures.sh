#!/usr/bin/env bash
# Elementary streams for the MP4 multiplexer tests, made by ffmpeg (4 s,
# 320x240 at 25 frames/s, audio at 48 kHz): H.264 in Annex B with its
# parameter sets in band, MPEG-4 Part 2 with its VOL, MPEG-2 video, AAC in
# ADTS, MP2 and PCM; beside each frame-cut stream the frame starts and key
# flags ffprobe reads (.idx: "pos,flags" per packet). AMR-NB comes from the
# media library tests, since Debian's ffmpeg cannot encode it.
set -euo pipefail
out=$1/isomuxer
mkdir -p "$out/out"
cd "$out"
ff() { ffmpeg -nostdin -v error -y "$@"; }
[ -s done ] && exit 0
src="testsrc2=size=320x240:rate=25"
ff -f lavfi -i "$src" -t 4 -c:v libx264 -bf 0 -g 25 -pix_fmt yuv420p -f h264 v.h264
ff -f lavfi -i "$src" -t 4 -c:v mpeg4 -q:v 4 -g 25 -f m4v v.m4v
ff -f lavfi -i "$src" -t 4 -c:v mpeg2video -b:v 2M -bf 0 -g 12 -f mpeg2video v.m2v
ff -f lavfi -i "sine=frequency=440:sample_rate=48000" -t 4 -ac 2 -c:a aac -b:a 128k -f adts a.aac
ff -f lavfi -i "sine=frequency=660:sample_rate=48000" -t 4 -ac 2 -c:a mp2 -b:a 192k -f mp2 a.mp2
ff -f lavfi -i "sine=frequency=550:sample_rate=48000" -t 4 -ac 2 -f s16le a.pcm
for f in v.h264 v.m4v v.m2v a.mp2; do
  ffprobe -v error -show_entries packet=pos,flags -of csv=p=0 "$f" > "$f.idx"
done
touch done
