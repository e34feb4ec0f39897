#!/usr/bin/env bash
# CD-XA files of a Video CD and a Super Video CD in $1/xasectors:
#   vcd.mpg, svcd.mpg   ffmpeg -target pal-vcd / pal-svcd streams (3 s)
#   vcd.bin/.cue, svcd.bin/.cue   vcdimager images of them
#   vcd.dat, svcd.dat   the MPEG track file's raw sectors (where vcd-info
#                       lists its extent) cut from the image behind a 44-byte
#                       RIFF "CDXA" header, as a disc's ".dat" file reads
#   vcd.rip, svcd.rip   the MPEG files vcdxrip extracts from the images
#   vcd.rip.video, svcd.rip.video   ffmpeg -map 0:v -c copy of those
# Runs once per change of this script.
set -euo pipefail
out=$1/xasectors
stamp=$out/.stamp
want=$(md5sum < "$0" | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
  exit 0
fi
rm -rf "$out"
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -nostdin -v error -threads 1 -y "$@"; }
ff -f lavfi -i testsrc=size=352x288:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 -t 3 \
   -target pal-vcd vcd.mpg
ff -f lavfi -i testsrc2=size=480x576:rate=25 -f lavfi -i sine=frequency=660:sample_rate=44100 -t 3 \
   -target pal-svcd svcd.mpg
image() {  # image NAME TYPE VIDEOFORMAT
  vcdimager -t "$2" -c "$1.cue" -b "$1.bin" "$1.mpg" > "$1.vcdimager.log" 2>&1
  # The track file's extent: its first sector and its size in Form 2 bytes.
  read -r lsn size < <(vcd-info -B --bin-file "$1.bin" 2>/dev/null |
    awk '/AVSEQ01/ { for (i = 1; i <= NF; i++) if ($i == "[LSN") { l = $(i + 1); sub(/\]/, "", l); print l, $(i + 2); exit } }')
  [ -n "$lsn" ] || { echo "no AVSEQ01 extent in $1.bin" >&2; exit 1; }
  python3 - "$1.bin" "$lsn" "$size" "$1.dat" <<'PY'
import struct, sys
bin_, lsn, size, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
sectors = (size + 2323) // 2324
with open(bin_, 'rb') as f:
    f.seek(lsn * 2352)
    data = f.read(sectors * 2352)
fmt = b'fmt ' + struct.pack('<I', 16) + bytes(16)
head = b'RIFF' + struct.pack('<I', len(data) + 36) + b'CDXA' + fmt + b'data' + struct.pack('<I', len(data))
assert len(head) == 44
open(out, 'wb').write(head + data)
PY
  mkdir -p "rip_$1"
  (cd "rip_$1" && vcdxrip --bin-file="../$1.bin" --cue-file="../$1.cue" > ../$1.vcdxrip.log 2>&1)
  mv "rip_$1"/avseq01.mpg "$1.rip"
  rm -rf "rip_$1"
  ff -i "$1.rip" -map 0:v:0 -c copy -f "$3" "$1.rip.video"
}
image vcd vcd2 mpeg1video
image svcd svcd mpeg2video
echo "$want" > "$stamp"
