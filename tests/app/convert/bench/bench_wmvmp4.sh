#!/usr/bin/env bash
# MP4 and WMV output speed: a 720 x 576, 25 fps source with 48 kHz stereo
# through the MP4 (H.264 320 x 240 at 768 kbit/s, AAC 128 kbit/s) and WMV
# ("WMV DSL 512": WMV 8 360 x 288 at 422 kbit/s, WMA 2 64 kbit/s 44.1 kHz)
# compress sections in Wine's graph, beside ffmpeg making the same files
# from the same kind of source, in one run. Needs a build (tools/test).
#   bench_wmvmp4.sh [SECONDS]   (default 60)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../../.." && pwd)
build=${MVX_BUILD_DIR:-$root/build}
seconds=${1:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$root/platform/wmvcore/override.sh" "$build/wine-emulator" convert_bench_wmvmp4.exe
"$build/wine-emulator" "$build/tests/app/convert/convert_bench_wmvmp4.exe" "$seconds" "Z:${work//\//\\}"
src=(-f lavfi -i "testsrc2=size=720x576:rate=25:duration=$seconds" -f lavfi
     -i "sine=frequency=440:sample_rate=48000:duration=$seconds" -ac:1 2)
timed() {
  local name=$1; shift
  local start end
  start=$(date +%s.%N)
  ffmpeg -nostdin -v error -y "${src[@]}" "$@"
  end=$(date +%s.%N)
  python3 -c "print(f'$name: {$end - $start:.2f} s')"
}
timed "ffmpeg MP4 H.264 320x240" -vf scale=320:240 -c:v libx264 -b:v 768k -c:a aac -b:a 128k -ac 2 \
  -f mp4 "$work/peer.mp4"
timed "ffmpeg WMV DSL 512" -vf scale=360:288 -c:v wmv2 -b:v 422400 -maxrate 464640 -bufsize 422400 \
  -c:a wmav2 -b:a 64k -ar 44100 -ac 2 -f asf "$work/peer.wmv"
