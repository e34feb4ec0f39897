#!/usr/bin/env bash
# Windows Media files for the ASF reader stand-in, made by ffmpeg:
#   av.wmv      WMV 2 video 320 x 240 at 25 fps and WMA 2 stereo at 44.1 kHz, 3 s
#   video.wmv   the same picture without sound, 2 s
#   audio.wma   WMA 2 mono at 22.05 kHz, 2 s
#   cut.wmv     av.wmv cut after its first 40 kB (a download that stopped)
#   noise.wmv   bytes that are no stream at all
# and files of the QuickTime family for the QuickTime source, 2 s each:
#   av.mp4      H.264 High 320 x 240 at 30 fps, AAC stereo at 44.1 kHz
#   av.mov      H.264 and AAC in a QuickTime movie, 25 fps
#   av.3gp      MPEG-4 Part 2 176 x 144 at 15 fps, AAC mono at 16 kHz
#   cut.mp4     av.mp4 cut after its first 20 kB (its index, at the end, is lost)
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
make av.mp4 -f lavfi -i "testsrc=size=320x240:rate=30:duration=2" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=2" -c:v libx264 -profile:v high -pix_fmt yuv420p \
  -c:a aac -ac 2 -f mp4
make av.mov -f lavfi -i "testsrc=size=320x240:rate=25:duration=2" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=2" -c:v libx264 -pix_fmt yuv420p -c:a aac -ac 2 -f mov
make av.3gp -f lavfi -i "testsrc=size=176x144:rate=15:duration=2" \
  -f lavfi -i "sine=frequency=440:sample_rate=16000:duration=2" -c:v mpeg4 -c:a aac -ac 1 -f 3gp
[ -s "$out/cut.mp4" ] || head -c 20000 "$out/av.mp4" > "$out/cut.mp4"
[ -s "$out/cut.wmv" ] || head -c 40000 "$out/av.wmv" > "$out/cut.wmv"
if [ ! -s "$out/noise.wmv" ]; then
  awk 'BEGIN { srand(11); for (i = 0; i < 32768; i++) printf "%c", 32 + int(rand() * 90) }' > "$out/tmp.noise.wmv"
  mv "$out/tmp.noise.wmv" "$out/noise.wmv"
fi
