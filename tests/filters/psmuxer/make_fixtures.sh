#!/usr/bin/env bash
# Elementary streams for the multiplexer tests, made by ffmpeg, with the
# counts ffprobe reads from them: DVD (MPEG-2 720x576 with B pictures, MP2
# and AC-3 at 48 kHz), SVCD (MPEG-2 480x576), VCD (MPEG-1 352x288, MP2 at
# 44.1 kHz), a video stream with a sequence end code, short audio streams
# (2 s at 44.1 kHz, 2.5 s at 48 kHz) and an MPEG-2 stream with one 200 KB
# I picture.
set -euo pipefail
out=$1/psmuxer
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -nostdin -v error -y "$@"; }
[ -s done ] && [ -s short48.mp2 ] && exit 0
ff -f lavfi -i "testsrc2=size=720x576:rate=25" -t 4 -c:v mpeg2video -b:v 5M -maxrate 8M -bufsize 1835k \
   -g 12 -bf 2 -aspect 4:3 -f mpeg2video dvd.m2v
ff -f lavfi -i "sine=frequency=440:sample_rate=48000" -t 4 -ac 2 -c:a mp2 -b:a 224k -f mp2 dvd.mp2
ff -f lavfi -i "sine=frequency=660:sample_rate=48000" -t 4 -ac 2 -c:a ac3 -b:a 448k -f ac3 dvd.ac3
ff -f lavfi -i "testsrc2=size=480x576:rate=25" -t 4 -c:v mpeg2video -b:v 2M -maxrate 2.3M -bufsize 1835k \
   -g 12 -bf 2 -f mpeg2video svcd.m2v
ff -f lavfi -i "testsrc2=size=352x288:rate=25" -t 4 -c:v mpeg1video -b:v 1150k -minrate 1150k -maxrate 1150k \
   -bufsize 327680 -g 12 -bf 2 -f mpeg1video vcd.m1v
ff -f lavfi -i "sine=frequency=440:sample_rate=44100" -t 4 -ac 2 -c:a mp2 -b:a 224k -f mp2 vcd.mp2
ff -f lavfi -i "sine=frequency=440:sample_rate=44100" -t 2 -ac 2 -c:a mp2 -b:a 224k -f mp2 short.mp2
ff -f lavfi -i "sine=frequency=440:sample_rate=48000" -t 2.5 -ac 2 -c:a mp2 -b:a 224k -f mp2 short48.mp2
# A closing sequence end code, as an encoder that writes one leaves it.
{ cat dvd.m2v; printf '\x00\x00\x01\xb7'; } > dvd_end.m2v
# Noise at a high rate gives intra pictures of about 200 KB.
ff -f lavfi -i "nullsrc=size=720x576:rate=25,geq=random(1)*255:128:128" -t 0.2 -c:v mpeg2video -q:v 10 \
   -g 1 -bf 0 -f mpeg2video big.m2v
for f in dvd.m2v svcd.m2v vcd.m1v big.m2v; do
  ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$f" > "$f.count"
done
for f in dvd.mp2 dvd.ac3 vcd.mp2; do
  ffprobe -v error -count_packets -select_streams a:0 -show_entries stream=nb_read_packets -of csv=p=0 "$f" > "$f.count"
done
touch done
