#!/usr/bin/env bash
# WAV files for the graph tests: a short one that plays to its end quickly
# and a long one that is stopped while it plays (48 kHz stereo 16-bit PCM).
set -euo pipefail
out="$1/mediagraph"
mkdir -p "$out"
make() {
  local name=$1 seconds=$2
  [ -s "$out/$name" ] && return 0
  ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
    -ac 2 -c:a pcm_s16le "$out/$name.tmp.wav"
  mv "$out/$name.tmp.wav" "$out/$name"
}
make short.wav 0.4
make long.wav 4
