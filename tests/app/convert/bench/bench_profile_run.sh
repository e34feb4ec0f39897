#!/usr/bin/env bash
# One track's whole run to DVD: a 60 s 720 x 576, 25 fps MPEG-2 program
# stream with stereo sound through the profile's Convert (graph and
# multiplexing) in Wine, beside ffmpeg -i src -target pal-dvd out.mpg, in
# one run. Needs a build (tools/test).
#   bench_profile_run.sh [SECONDS]   (default 60)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../../.." && pwd)
build=${MVX_BUILD_DIR:-$root/build}
seconds=${1:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=720x576:rate=25:duration=$seconds" -f lavfi \
  -i "sine=frequency=440:sample_rate=48000:duration=$seconds" -ac 2 -c:v mpeg2video -q:v 3 -g 12 \
  -c:a mp2 -b:a 224k -f vob "$work/src.mpg"
win() { echo "Z:${1//\//\\}"; }
"$build/wine-emulator" "$build/tests/app/convert/convert_bench_profile_run.exe" "$(win "$work/src.mpg")" \
  "$(win "$work/ours.mpg")"
start=$(date +%s.%N)
ffmpeg -nostdin -v error -y -i "$work/src.mpg" -target pal-dvd "$work/peer.mpg"
end=$(date +%s.%N)
python3 -c "print(f'ffmpeg -target pal-dvd: {$end - $start:.2f} s')"
