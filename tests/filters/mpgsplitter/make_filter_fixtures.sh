#!/usr/bin/env bash
# References for the splitter filter's graph tests, made from the inputs of
# make_fixtures.sh: each stream copied out by ffmpeg, the packet list of
# each input as ffprobe sees it, and a program stream whose time stamps
# start again half-way. Writes into $1/mpgsplitter_filter; does nothing
# when the set is complete and neither script has changed.
set -euo pipefail
in="$1/mpgsplitter"
out="$1/mpgsplitter_filter"
stamp="$out/.complete"
here=$(cd "$(dirname "$0")" && pwd)
self_sum=$(cat "$0" "$here/make_fixtures.sh" | sha1sum | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$self_sum" ]; then exit 0; fi
rm -rf "$out"
mkdir -p "$out"

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# stream copies: <input> <ffmpeg stream spec> <muxer> <output suffix>
copy() { ff -i "$in/$1" -map "0:$2" -c copy -f "$3" "$out/$1.$4"; }
copy mpeg2_program.mpg v:0 mpeg2video video.es
copy mpeg2_program.mpg a:0 ac3 audio.es
copy transport_188.ts v:0 mpeg2video video.es
copy transport_188.ts a:0 mp2 audio.es
copy mpeg2_two_audio.mpg a:1 mp2 audio1.es
copy transport_two_programs.ts v:1 mpeg2video video1.es
copy transport_two_programs.ts a:1 mp2 audio1.es
copy transport_h264.ts v:0 h264 video.es
copy transport_h264.ts a:0 adts audio.es

# Packet lists in file order: stream index, pts (90 kHz), byte position.
for f in mpeg2_program.mpg transport_188.ts; do
  ffprobe -v error -show_entries packet=stream_index,pts,pos -of csv=p=0 "$in/$f" > "$out/$f.packets"
done

# Two copies of one program stream: the time stamps restart in the middle.
ff -f lavfi -i testsrc=size=352x288:rate=25:duration=4 -c:v mpeg2video -b:v 800k -f vob "$out/half.mpg"
cat "$out/half.mpg" "$out/half.mpg" > "$out/restarting.mpg"
rm "$out/half.mpg"

# A program stream large enough to fill the splitter's queues (8 MB).
ff -f lavfi -i testsrc=size=352x288:rate=25:duration=8 -c:v mpeg2video -b:v 8000k -minrate 8000k -maxrate 8000k \
   -bufsize 1835k -f vob "$out/large.mpg"

echo "$self_sum" > "$stamp"
