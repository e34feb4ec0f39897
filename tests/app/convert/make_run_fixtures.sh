#!/usr/bin/env bash
# Sources of the profile's run tests, made by the host's ffmpeg and
# dvdauthor into $1/convert/run/in: a 320x240 AVI with PCM sound (and a
# noisy one), a "-target pal-dvd" program stream, a damaged copy of it, one
# of finely detailed pictures, a 20 s one to be stopped on its way, and a DVD authored by dvdauthor whose
# one title holds three chapters of noisy pictures (so that requantising
# has something to take).
# Does nothing when the set is complete and this script has not changed.
set -euo pipefail
dir=$1/convert/run
stamp="$dir/in/.complete"
sum=$(sha1sum "$0" | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$sum" ]; then exit 0; fi
rm -rf "$dir"; mkdir -p "$dir/in" "$dir/out"
cd "$dir/in"
ff() { ffmpeg -nostdin -v error -y "$@"; }
sine() { echo -f lavfi -i "sine=frequency=440:duration=$1:sample_rate=48000"; }

# shellcheck disable=SC2046
ff -f lavfi -i testsrc=size=320x240:rate=25:duration=2 $(sine 2) -ac 2 -c:v rawvideo -pix_fmt bgr24 \
  -c:a pcm_s16le clip.avi
# Noisy pictures, so that a rate control has something to spend.
# shellcheck disable=SC2046
ff -f lavfi -i testsrc=size=320x240:rate=25:duration=2,noise=alls=8:allf=t $(sine 2) -ac 2 -c:v rawvideo \
  -pix_fmt bgr24 -c:a pcm_s16le noisy.avi
# shellcheck disable=SC2046
ff -f lavfi -i testsrc=size=720x576:rate=25:duration=2 $(sine 2) -ac 2 -target pal-dvd -b:v 4000k clip.mpg
# shellcheck disable=SC2046
ff -f lavfi -i testsrc=size=720x576:rate=25:duration=20 $(sine 20) -ac 2 -target pal-dvd -b:v 2000k long.mpg
# Finely detailed pictures (a cellular automaton's texture) at a high rate:
# a VCD of them strains its rate and buffer.
# shellcheck disable=SC2046
ff -f lavfi -i cellauto=size=720x576:rate=25 $(sine 3) -t 3 -ac 2 -target pal-dvd -b:v 8000k -maxrate 9000k \
  detail.mpg
# The same stream with its middle overwritten by junk: no pack, no picture.
cp clip.mpg damaged.mpg
size=$(stat -c %s damaged.mpg)
head -c $((size - 4096)) /dev/urandom | dd of=damaged.mpg bs=1 seek=2048 conv=notrunc status=none

# Three chapters of three seconds each, at a high rate.
# shellcheck disable=SC2046
ff -f lavfi -i testsrc2=size=720x576:rate=25:duration=9,noise=alls=24:allf=t $(sine 9) -ac 2 \
  -target pal-dvd -b:v 7000k -maxrate 8000k title.mpg
VIDEO_FORMAT=PAL dvdauthor -o dvd -t -c 0,3,6 title.mpg > /dev/null 2>&1
VIDEO_FORMAT=PAL dvdauthor -o dvd -T > /dev/null 2>&1
rm title.mpg
echo "$sum" > "$stamp"
