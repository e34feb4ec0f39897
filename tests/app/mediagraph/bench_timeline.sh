#!/usr/bin/env bash
# tests/app/mediagraph/bench_timeline.sh: frames per second rendering a
# one-minute three-clip timeline (MPEG-4/PCM AVI 640 x 480 and MPEG-2/MP2
# 720 x 576 onto 352 x 288 RGB24 at 25 fps with 44.1 kHz stereo) through
# the render engine, beside ffmpeg making the same frames and samples with
# trim and concat, in one run. Needs a build (tools/test) first.
set -euo pipefail
here=$(cd "$(dirname "$0")/../../.." && pwd)
build=${MVX_BUILD_DIR:-$here/build}
d=$build/bench/timeline
mkdir -p "$d"
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
[ -s "$d/a.avi" ] || ff -f lavfi -i testsrc2=size=640x480:rate=30:duration=40 \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=40" -ac 2 -c:v mpeg4 -q:v 3 -g 15 -c:a pcm_s16le "$d/a.avi"
[ -s "$d/b.mpg" ] || ff -f lavfi -i testsrc=size=720x576:rate=25:duration=30 \
  -f lavfi -i "sine=frequency=880:sample_rate=48000:duration=30" -ac 2 -c:v mpeg2video -q:v 3 -g 12 \
  -c:a mp2 -b:a 192k -f vob "$d/b.mpg"
export WINEPREFIX=$build/wineprefix WINEARCH=win32
w() { printf 'Z:%s' "$1" | tr / '\\'; }
# a.avi 0-20 s, b.mpg 0-25 s, a.avi 20-35 s: 60 s, 1500 frames.
"$build/wine-emulator" "$build/tests/app/mediagraph/mediagraph_timeline_tool.exe" --bench x 352 288 25 44100 \
  "$(w "$d/a.avi")" 0 20000 "$(w "$d/b.mpg")" 0 25000 "$(w "$d/a.avi")" 20000 35000 2>/dev/null | tr -d '\r'
fit="scale=352:264:flags=bicubic,pad=352:288:0:12,setsar=1"
fitb="scale=352:280:flags=bicubic,pad=352:288:0:4,setsar=1"
start=$(date +%s.%N)
ffmpeg -hide_banner -loglevel error -i "$d/a.avi" -i "$d/b.mpg" -filter_complex \
  "[0:v]trim=0:20,setpts=PTS-STARTPTS,fps=25,$fit[v0];[0:a]atrim=0:20,asetpts=PTS-STARTPTS,aresample=44100[a0];
   [1:v]trim=0:25,setpts=PTS-STARTPTS,fps=25,$fitb[v1];[1:a]atrim=0:25,asetpts=PTS-STARTPTS,aresample=44100[a1];
   [0:v]trim=20:35,setpts=PTS-STARTPTS,fps=25,$fit[v2];[0:a]atrim=20:35,asetpts=PTS-STARTPTS,aresample=44100[a2];
   [v0][a0][v1][a1][v2][a2]concat=n=3:v=1:a=1[v][a]" \
  -map "[v]" -map "[a]" -pix_fmt bgr24 -c:v rawvideo -c:a pcm_s16le -f null -
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" 'BEGIN { printf "ffmpeg trim+concat: 1500 frames in %.2f s: %.1f frames per second\n", e - s, 1500 / (e - s) }'
