#!/usr/bin/env bash
# check_outputs.sh FIXTURE_DIR: judges the payloads mpaudenc_outputs wrote.
# ffprobe reads each as MPEG Layer II at the expected rate, channels and bit
# rate; ffmpeg decodes it without a complaint to as many samples as the
# input had (within one frame); the decoded tone is 1 kHz at the input's
# level with the signal-to-noise ratio bound below; the samples are
# stamped sync points rising from 0; big-endian input gives the very
# stream of its little-endian twin.
set -u
dir=$1/mpaudenc
here=$(cd "$(dirname "$0")" && pwd)
rc=0
# case rate channels kbit/s input-rate input-channels
while read -r name rate ch kbps inrate inch; do
    f=$dir/out_$name.mp2
    [ -s "$f" ] || { echo "$name: no payload"; rc=1; continue; }
    got=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels,bit_rate \
        -of csv=p=0 "$f")
    [ "$got" = "mp2,$rate,$ch,${kbps}000" ] || { echo "$name: ffprobe reads '$got', not mp2,$rate,$ch,${kbps}000"; rc=1; }
    errors=$(ffmpeg -nostdin -v error -i "$f" -f s16le -c:a pcm_s16le -y "$dir/dec_$name.raw" 2>&1)
    [ -z "$errors" ] || { echo "$name: ffmpeg decode complains: $errors"; rc=1; }
    python3 "$here/check_tone.py" "$name" "$dir/dec_$name.raw" "$rate" "$ch" "$dir/in_$name.pcm" "$inrate" "$inch" \
        "$dir/out_$name.times" || rc=1
done <<'CASES'
s48000 48000 2 224 48000 2
s44100 44100 2 224 44100 2
m32000 32000 1 192 32000 1
s22050 22050 2 160 22050 2
m16000 44100 2 224 16000 1
be48000 48000 2 224 48000 2
CASES
cmp -s "$dir/out_be48000.mp2" "$dir/out_s48000.mp2" ||
    { echo "big-endian LPCM input does not give the stream of its little-endian twin"; rc=1; }
[ $rc = 0 ] && echo "encoder outputs ok"
exit $rc
