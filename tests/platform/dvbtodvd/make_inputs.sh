#!/usr/bin/env bash
# Inputs of the dvbtodvd tests, made by the host's ffmpeg into $1/dvbtodvd:
# a DVD-ready PAL program stream, the same with a sequence-header bit rate
# above DVD's 9.8 Mbit/s (and its pristine copy for the byte comparison)
# and an AVI.
set -euo pipefail
dir=$1/dvbtodvd
rm -rf "$dir"; mkdir -p "$dir"
cd "$dir"
ff() { ffmpeg -nostdin -v error -y "$@"; }
src=(-f lavfi -i testsrc=size=720x576:rate=25:duration=4 -f lavfi -i sine=frequency=440:duration=4)
ff "${src[@]}" -target pal-dvd -aspect 4:3 paldvd.mpg
# Noise keeps the rate up, so the file reaches beyond the check's first
# megabytes; -target sets the rate limits per stream, so they are
# overridden per stream.
ff -f lavfi -i "testsrc=size=720x576:rate=25:duration=6,noise=alls=40:allf=t" -f lavfi -i sine=frequency=440:duration=6 \
   -target pal-dvd -aspect 4:3 -b:v 7000k -maxrate:v 12000k highrate.mpg
mv highrate.mpg highrate_orig.mpg
ff "${src[@]}" -c:v mpeg4 -c:a mp2 -s 352x288 clip.avi
