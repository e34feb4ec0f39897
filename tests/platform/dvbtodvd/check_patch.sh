#!/usr/bin/env bash
# check_patch.sh DIR: the patch of highrate.mpg (highrate_patched.mpg, left
# by the Wine tests) changed bytes, and only bytes of the video sequence
# headers' bit-rate and VBV fields; ffprobe still reads it.
set -euo pipefail
dir=$1
cmp -l "$dir/highrate_orig.mpg" "$dir/highrate_patched.mpg" > "$dir/patch.cmp" || true
[ -s "$dir/patch.cmp" ] || { echo "the patch changed nothing"; exit 1; }
python3 - "$dir/highrate_orig.mpg" "$dir/patch.cmp" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
# Bytes 8 to 11 after each sequence header start code hold the bit rate,
# the marker and the VBV buffer size. The fixture's headers do not straddle
# a packet, so a plain search finds them all.
allowed = set()
i = data.find(b'\x00\x00\x01\xb3')
while i >= 0:
    allowed.update(range(i + 8, i + 12))
    i = data.find(b'\x00\x00\x01\xb3', i + 4)
changed = [int(line.split()[0]) - 1 for line in open(sys.argv[2])]
stray = [o for o in changed if o not in allowed]
if stray:
    print("bytes outside the header fields changed at", stray[:10]); sys.exit(1)
print(len(changed), "bytes changed, all in sequence-header fields")
PY
rate=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of default=nw=1:nk=1 "$dir/highrate_patched.mpg")
[ "$rate" = mpeg2video ] || { echo "ffprobe does not read the patched video: $rate"; exit 1; }
echo "patch ok"
