#!/usr/bin/env bash
# make_pcm.sh FIXTURE_DIR: three seconds of a 1 kHz tone at half scale as
# raw 16-bit PCM for each encoder case (in_<case>.pcm), little-endian, and
# once big-endian as DVD LPCM carries it.
set -eu
out=$1/mpaudenc
mkdir -p "$out"
tone() {  # name rate channels format
    local expr="0.5*sin(2*PI*1000*t)"
    [ "$3" = 2 ] && expr="$expr|$expr"
    ffmpeg -nostdin -v error -y -f lavfi -i "aevalsrc=$expr:s=$2:d=3" -c:a "pcm_$4" -f "$4" "$out/in_$1.pcm"
}
tone s48000 48000 2 s16le
tone s44100 44100 2 s16le
tone m32000 32000 1 s16le
tone s22050 22050 2 s16le
tone m16000 16000 1 s16le
tone be48000 48000 2 s16be
