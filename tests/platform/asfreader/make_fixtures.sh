#!/usr/bin/env bash
# Windows Media files for the ASF reader stand-in, made by ffmpeg:
#   av.wmv      WMV 2 video 320 x 240 at 25 fps and WMA 2 stereo at 44.1 kHz, 3 s
#   video.wmv   the same picture without sound, 2 s
#   audio.wma   WMA 2 mono at 22.05 kHz, 2 s
#   cut.wmv     av.wmv cut after its first 40 kB (a download that stopped)
#   noise.wmv   bytes that are no stream at all
set -euo pipefail
out="$1/asfreader"
mkdir -p "$out"
ff() { ffmpeg -nostdin -loglevel error -y "$@"; }
make() {
  local name=$1; shift
  [ -s "$out/$name" ] && return 0
  ff "$@" "$out/tmp.$name"
  mv "$out/tmp.$name" "$out/$name"
}
make av.wmv -f lavfi -i "testsrc=size=320x240:rate=25:duration=3" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=3" -c:v wmv2 -b:v 800k -c:a wmav2 -ac 2 -f asf
make video.wmv -f lavfi -i "testsrc=size=320x240:rate=25:duration=2" -c:v wmv2 -f asf
make audio.wma -f lavfi -i "sine=frequency=440:sample_rate=22050:duration=2" -c:a wmav2 -ac 1 -f asf
[ -s "$out/cut.wmv" ] || head -c 40000 "$out/av.wmv" > "$out/cut.wmv"
if [ ! -s "$out/noise.wmv" ]; then
  awk 'BEGIN { srand(11); for (i = 0; i < 32768; i++) printf "%c", 32 + int(rand() * 90) }' > "$out/tmp.noise.wmv"
  mv "$out/tmp.noise.wmv" "$out/noise.wmv"
fi
