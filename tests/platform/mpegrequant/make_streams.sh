#!/usr/bin/env bash
# Makes the requantiser's own test streams into $1/mpegrequant: a DVD-like
# 8 Mbit/s PAL stream of detailed, moving content (interlaced coding, B
# pictures, 12-picture GOPs) as an elementary stream and as a DVD program
# stream. The decoder's fixture streams (MPEG-1, matrices, alternate scan,
# field pictures, dual prime) are checked beside it.
set -euo pipefail
out=$1/mpegrequant
mkdir -p "$out"
cd "$out"
# Fine noise that changes every frame keeps every block busy, as film
# grain does on a DVD.
ffmpeg -v error -y -f lavfi -i "testsrc2=size=720x576:rate=25,noise=alls=6:allf=t+u" -frames:v 100 \
  -c:v mpeg2video -b:v 8M -maxrate 9M -minrate 0 -bufsize 1835k -g 12 -bf 2 -flags +ildct+ilme -top 1 \
  -dc 9 dvd.m2v
ffmpeg -v error -y -i dvd.m2v -c copy -f dvd dvd.mpg
