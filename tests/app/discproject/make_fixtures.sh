#!/usr/bin/env bash
# Inputs of the disc-project tests, made by the host's ffmpeg into
# $1/discproject/in: pictures for the stills and the start menu, DVD titles
# (a -target pal-dvd VOB with navigation packs and a -f vob stream without
# them, two files both named movie.mpg of different lengths, an elementary
# video with its audio), VCD and SVCD tracks, and three data files.
set -euo pipefail
dir=$1/discproject
rm -rf "$dir"; mkdir -p "$dir/in/a" "$dir/in/b" "$dir/out"
cd "$dir/in"
ff() { ffmpeg -nostdin -v error -y "$@"; }

ff -f lavfi -i color=c=red:s=16x16 -frames:v 1 red.png
printf 'not a picture' > broken.png
# A smooth picture the size of a DVD menu: the still's PSNR is judged on it.
ff -f lavfi -i "gradients=s=704x576:seed=7" -frames:v 1 -pix_fmt rgb24 menu704.png
ff -f lavfi -i "gradients=s=352x288:seed=7" -frames:v 1 -pix_fmt rgb24 menu352.png

av() {  # av SECONDS PATTERN OUTPUT OPTIONS...
  local secs=$1 pattern=$2 out=$3; shift 3
  ff -f lavfi -i "$pattern=size=720x576:rate=25:duration=$secs" -f lavfi -i "sine=duration=$secs:sample_rate=48000" \
     -ac 2 "$@" "$out"
}
av 4 testsrc title1.vob -target pal-dvd
av 3 smptebars title2.mpg -c:v mpeg2video -b:v 5000k -maxrate 8000k -bufsize 1835008 -c:a mp2 -b:a 192k -f vob
av 2 testsrc a/movie.mpg -c:v mpeg2video -b:v 5000k -maxrate 8000k -bufsize 1835008 -c:a mp2 -b:a 192k -f vob
av 5 smptebars b/movie.mpg -c:v mpeg2video -b:v 5000k -maxrate 8000k -bufsize 1835008 -c:a mp2 -b:a 192k -f vob
ff -f lavfi -i testsrc=size=720x576:rate=25:duration=3 -c:v mpeg2video -b:v 5000k -maxrate 8000k \
   -bufsize 1835008 -f mpeg2video elem.m2v
ff -f lavfi -i sine=duration=3:sample_rate=48000 -ac 2 -c:a mp2 -b:a 192k elem.mp2

for n in 1 2; do
  ff -f lavfi -i "testsrc=size=352x288:rate=25:duration=$((n + 2))" -f lavfi -i sine=duration=$((n + 2)):sample_rate=44100 \
     -ac 2 -target pal-vcd "vcd$n.mpg"
done
ff -f lavfi -i testsrc=size=480x576:rate=25:duration=3 -f lavfi -i sine=duration=3:sample_rate=44100 -ac 2 \
   -target pal-svcd svcd1.mpg

mkdir -p data
printf 'first file\n' > data/one.txt
head -c 70000 /dev/urandom > data/two.bin
printf 'third\n' > data/three.txt

# A finished VIDEO_TS for the direct mastering of a DVD-folder request.
VIDEO_FORMAT=PAL dvdauthor -o "$dir/in/dvdfolder" -t title1.vob >/dev/null 2>&1
VIDEO_FORMAT=PAL dvdauthor -o "$dir/in/dvdfolder" -T >/dev/null 2>&1

# A 5 s clip the track editor's player shows (uncompressed, so Wine's own
# AVI splitter and no decoder are needed).
ff -f lavfi -i testsrc=size=176x144:rate=10:duration=5 -c:v rawvideo -pix_fmt bgr24 clip5.avi
# Two titles, the second with two audio streams (MPEG and AC-3), for the
# title selection against lsdvd.
ff -f lavfi -i testsrc=size=720x576:rate=25:duration=3 -f lavfi -i sine=duration=3:sample_rate=48000 \
   -f lavfi -i sine=frequency=880:duration=3:sample_rate=48000 -map 0:v -map 1:a -map 2:a -ac 2 \
   -target pal-dvd -c:a:0 mp2 -c:a:1 ac3 -b:a 192k twoaudio.vob
VIDEO_FORMAT=PAL dvdauthor -o "$dir/in/twotitles" -t title1.vob >/dev/null 2>&1
VIDEO_FORMAT=PAL dvdauthor -o "$dir/in/twotitles" -t twoaudio.vob >/dev/null 2>&1
VIDEO_FORMAT=PAL dvdauthor -o "$dir/in/twotitles" -T >/dev/null 2>&1

# A small seed of the picture loader's damage target.
ff -f lavfi -i color=c=blue:s=8x8 -frames:v 1 seed.bmp
# A program stream without video, which the VCD image library refuses.
ff -f lavfi -i sine=duration=2:sample_rate=44100 -ac 2 -c:a mp2 -b:a 224k -f vob audio_only.mpg

# Audio a DVD project carries as it is or converts: a program stream whose
# only audio is AC-3, and WAV files at 48 kHz stereo and 44.1 kHz mono.
ff -f lavfi -i testsrc=size=720x576:rate=25:duration=2 -f lavfi -i sine=duration=2:sample_rate=48000 -ac 2 \
   -c:v mpeg2video -b:v 5000k -maxrate 8000k -bufsize 1835008 -c:a ac3 -b:a 192k -f vob ac3only.mpg
ff -f lavfi -i sine=frequency=440:duration=3:sample_rate=48000 -ac 2 -c:a pcm_s16le tone48.wav
ff -f lavfi -i sine=frequency=660:duration=3:sample_rate=44100 -ac 1 -c:a pcm_s16le tone44m.wav
# NTSC titles: program streams with MPEG and with AC-3 audio, and an
# elementary stream.
ff -f lavfi -i testsrc=size=720x480:rate=30000/1001:duration=2 -f lavfi -i sine=duration=2:sample_rate=48000 \
   -ac 2 -target ntsc-dvd -c:a mp2 -b:a 192k -f vob ntsc.mpg
ff -f lavfi -i smptebars=size=720x480:rate=30000/1001:duration=2 -f lavfi -i sine=duration=2:sample_rate=48000 \
   -ac 2 -target ntsc-dvd -c:a ac3 -b:a 192k -f vob ntsc_ac3.mpg
ff -f lavfi -i testsrc=size=720x480:rate=30000/1001:duration=2 -c:v mpeg2video -b:v 5000k -maxrate 8000k \
   -bufsize 1835008 -f mpeg2video ntsc.m2v

# The libdvdnav play-through of the menu checks (host gcc).
gcc -std=c99 -O2 -Wall -Wextra -o "$dir/in/mvx_dvdplay" "$(dirname "$0")/../mpegdvd/tools/mvx_dvdplay.c" -ldvdnav -ldvdread
