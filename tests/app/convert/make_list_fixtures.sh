#!/usr/bin/env bash
# Sources of the whole-list runs, made by the host's ffmpeg and dvdauthor
# into $1/convert/list/in: a 3 s 320x240 AVI with PCM sound, a 3 s
# "-target pal-dvd" program stream, a damaged copy of it, a 30 s one, and
# dvdauthor titles of 3 s and of 30 s (the long ones fill more than a
# 9 MB VCD medium together); and the kinds of file users have, 3 s each:
# ffmpeg's default MPEG (MPEG-1 system stream), a VCD, an MPEG-2 transport
# stream as DVB recordings are, a VOB, an MPEG-4/MP3 AVI, a WMV (WMV 2,
# WMA 2), an elementary MPEG-2 video stream, an MP4 as phones make it
# (H.264 High 1280x720 at 30 fps, AAC), a QuickTime MOV (H.264, AAC) and a
# 3GP (MPEG-4 Part 2, AAC). durations.txt holds
# ffprobe's length of each source (name seconds); a title's is that of the
# stream it was made of.
# Does nothing when the set is complete and this script has not changed.
set -euo pipefail
dir=$1/convert/list
stamp="$dir/in/.complete"
sum=$(sha1sum "$0" | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$sum" ]; then exit 0; fi
rm -rf "$dir"; mkdir -p "$dir/in" "$dir/out"
cd "$dir/in"
ff() { ffmpeg -nostdin -v error -y "$@"; }
sine() { echo -f lavfi -i "sine=frequency=$2:duration=$1:sample_rate=48000"; }
length() { ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$1"; }

# shellcheck disable=SC2046
ff -f lavfi -i testsrc=size=320x240:rate=25:duration=3 $(sine 3 440) -ac 2 -c:v rawvideo -pix_fmt bgr24 \
  -c:a pcm_s16le movie.avi
# shellcheck disable=SC2046
ff -f lavfi -i testsrc=size=720x576:rate=25:duration=3 $(sine 3 660) -ac 2 -target pal-dvd -b:v 4000k program.mpg
# shellcheck disable=SC2046
ff -f lavfi -i testsrc=size=720x576:rate=25:duration=30 $(sine 30 550) -ac 2 -target pal-dvd -b:v 2000k long.mpg
# The same stream with its middle overwritten by junk: no pack, no picture.
cp program.mpg damaged.mpg
size=$(stat -c %s damaged.mpg)
head -c $((size - 4096)) /dev/urandom | dd of=damaged.mpg bs=1 seek=2048 conv=notrunc status=none

kind() {  # name, ffmpeg output options...
  local name=$1; shift
  # shellcheck disable=SC2046
  ff -f lavfi -i testsrc=size=352x288:rate=25:duration=3 $(sine 3 500) -ac 2 "$@" "$name"
}
kind default.mpg
kind vcd.mpg -target pal-vcd
kind dvb.ts -c:v mpeg2video -b:v 3000k -c:a mp2 -f mpegts
kind clip.vob -target pal-dvd -b:v 3000k
kind xvid.avi -c:v mpeg4 -vtag XVID -c:a libmp3lame -f avi
kind clip.wmv -c:v wmv2 -b:v 1000k -c:a wmav2
ff -f lavfi -i testsrc=size=352x288:rate=25:duration=3 -c:v mpeg2video -f mpeg2video clip.m2v
# shellcheck disable=SC2046
ff -f lavfi -i testsrc=size=1280x720:rate=30:duration=3 $(sine 3 500) -ac 2 -c:v libx264 -profile:v high \
  -pix_fmt yuv420p -c:a aac -f mp4 phone.mp4
kind clip.mov -c:v libx264 -pix_fmt yuv420p -c:a aac -f mov
kind clip.3gp -c:v mpeg4 -c:a aac -ar 16000 -ac 1 -f 3gp

title() {  # folder, seconds
  # shellcheck disable=SC2046
  ff -f lavfi -i "smptebars=size=720x576:rate=25:duration=$2" $(sine "$2" 330) -ac 2 -target pal-dvd -b:v 3000k \
    "$1.mpg"
  VIDEO_FORMAT=PAL dvdauthor -o "$1" -t "$1.mpg" > /dev/null 2>&1
  VIDEO_FORMAT=PAL dvdauthor -o "$1" -T > /dev/null 2>&1
  echo "$1 $(length "$1.mpg")" >> durations.txt
  rm "$1.mpg"
}
: > durations.txt
for f in movie.avi program.mpg long.mpg default.mpg vcd.mpg dvb.ts clip.vob xvid.avi clip.wmv phone.mp4 clip.mov \
  clip.3gp; do
  echo "$f $(length "$f")" >> durations.txt
done
# An elementary stream has no container length: its pictures at 25 fps.
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 clip.m2v)
echo "clip.m2v $(awk -v n="$frames" 'BEGIN { print n / 25 }')" >> durations.txt
title title 3
title longtitle 30
echo "$sum" > "$stamp"
