#!/usr/bin/env bash
# bench_mpaudenc.sh [SECONDS]: seconds of 48 kHz stereo audio encoded per
# second through the encoder filter in Wine's graph (the registered
# mpaudenc.dll and its audengine.dll), beside ffmpeg's own mp2 encoder on
# the same file, and the ratio, in one run. The input is read once first,
# so both sides start from the page cache.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
build=${MVX_BUILD_DIR:-$root/build}
seconds=${1:-120}
work=$build/bench/mpaudenc
mkdir -p "$work"
in=$work/in.pcm
ffmpeg -nostdin -v error -y -f lavfi -i "aevalsrc=0.4*sin(2*PI*440*t)+0.2*sin(2*PI*3000*t)|0.3*sin(2*PI*1000*t):s=48000:d=$seconds" \
    -f s16le "$in"
cat "$in" >/dev/null
export WINEPREFIX=$build/wineprefix WINEARCH=win32
"$build/wine-emulator" regsvr32 /s "Z:$(printf '%s' "$build/filters/encoders/mpaudenc/mpaudenc.dll" | tr / '\\')"
ours=$("$build/wine-emulator" "$build/tests/filters/encoders/mpaudenc/mpaudenc_bench.exe" \
    "Z:$(printf '%s' "$in" | tr / '\\')" | tr -d '\r')
echo "$ours"
start=$(date +%s.%N)
ffmpeg -nostdin -v error -f s16le -ar 48000 -ac 2 -i "$in" -c:a mp2 -b:a 224k -f null -
end=$(date +%s.%N)
peer=$(awk -v s="$seconds" -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", s / (b - a) }')
echo "ffmpeg -c:a mp2 -b:a 224k -f null: $seconds s of audio in $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }') s = $peer s/s"
mine=$(sed -n "s/^mpaudenc in the graph:.*= \([0-9.]*\) s\/s.*/\1/p" <<<"$ours")
awk -v a="$mine" -v b="$peer" 'BEGIN { printf "ratio ours / ffmpeg: %.2f\n", a / b }'
