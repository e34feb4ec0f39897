#!/usr/bin/env bash
# Makes the splitter's test inputs with ffmpeg and, for each, ffprobe's view
# of it (key=value lines of ffprobe's "flat" writer) for the Wine-side tests
# to compare against. Writes into $1/mpgsplitter; does nothing when the set
# is complete and this script has not changed.
set -euo pipefail
out="$1/mpgsplitter"
stamp="$out/.complete"
self_sum=$(sha1sum "$0" | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$self_sum" ]; then exit 0; fi
rm -rf "$out"
mkdir -p "$out"
cd "$out"

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
probe() {
  ffprobe -v error -show_streams -show_programs -show_format -of flat "$1" > "$1.probe"
}

# Synthetic sources: moving test pattern and two tones.
video() { echo "-f lavfi -i testsrc=size=$1:rate=$2:duration=$3"; }
tone="-f lavfi -i sine=frequency=440:sample_rate=48000:duration=8"
tone2="-f lavfi -i sine=frequency=660:sample_rate=48000:duration=8"

# Program streams.
ff $(video 352x288 25 8) -f lavfi -i sine=frequency=440:sample_rate=44100:duration=8 \
   -c:v mpeg1video -b:v 600k -aspect 4:3 -c:a mp2 -b:a 128k -f mpeg mpeg1_system.mpg
ff $(video 720x576 25 8) $tone -c:v mpeg2video -b:v 1500k -aspect 16:9 -c:a ac3 -b:a 192k -ac 6 \
   -f vob mpeg2_program.mpg
ff $(video 720x480 30000/1001 8) $tone $tone2 -map 0:v -map 1:a -map 2:a \
   -c:v mpeg2video -b:v 1500k -aspect 4:3 -c:a:0 mp2 -b:a:0 192k -c:a:1 mp2 -b:a:1 128k -ac:a:1 1 \
   -f vob mpeg2_two_audio.mpg

# Transport streams: 188-byte packets, 192-byte (M2TS) packets, H.264/AAC,
# and two programs.
ff $(video 720x576 25 8) $tone -c:v mpeg2video -b:v 1500k -c:a mp2 -b:a 192k -f mpegts transport_188.ts
ff $(video 640x360 25 8) $tone -pix_fmt yuv420p -c:v libx264 -preset veryfast -b:v 600k -c:a aac -b:a 128k \
   -f mpegts -mpegts_m2ts_mode 1 transport_192.m2ts
ff $(video 320x240 25 8) $tone -pix_fmt yuv420p -c:v libx264 -preset veryfast -profile:v main -b:v 300k -c:a aac -b:a 96k \
   -f mpegts transport_h264.ts
ff $(video 352x288 25 8) $(video 320x240 25 8) $tone $tone2 \
   -map 0:v -map 2:a -map 1:v -map 3:a -c:v mpeg2video -b:v 800k -c:a mp2 -b:a 128k \
   -program title=one:st=0:st=1 -program title=two:st=2:st=3 -f mpegts transport_two_programs.ts

# Elementary streams.
ff $(video 720x576 25 2) -c:v mpeg2video -b:v 2000k -aspect 16:9 -f mpeg2video video_mpeg2.m2v
ff $(video 352x240 30000/1001 2) -c:v mpeg1video -b:v 800k -f mpeg1video video_mpeg1.m1v
ff $(video 1920x1080 25 1) -pix_fmt yuv420p -c:v libx264 -preset ultrafast -profile:v high -f h264 video_h264.h264
ff $tone -t 2 -c:a mp2 -b:a 224k audio_layer2.mp2
ff -f lavfi -i sine=frequency=440:sample_rate=24000:duration=2 -c:a libmp3lame -b:a 64k audio_layer3.mp3
ff $tone -t 2 -c:a ac3 -b:a 384k -ac 6 audio.ac3
ff $tone -t 2 -c:a dca -strict -2 -ac 2 audio.dts
ff -f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -c:a aac -b:a 128k -ac 2 -f adts audio.aac

for f in *.mpg *.ts *.m2ts *.m2v *.m1v *.h264 *.mp2 *.mp3 *.ac3 *.dts *.aac; do probe "$f"; done
echo "$self_sum" > "$stamp"
