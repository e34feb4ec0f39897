#!/usr/bin/env bash
# Inputs of the conversion engine's tests, made by the host's ffmpeg into
# $1/convert/mux/in: elementary-stream pairs for each mux format, a 20 MB DVD
# pair for splitting, damaged and foreign inputs, and program and transport
# streams for the demultiplexer with ffmpeg's own stream copies beside them.
set -euo pipefail
dir=$1/convert/mux
rm -rf "$dir"; mkdir -p "$dir/in" "$dir/out"
cd "$dir/in"
ff() { ffmpeg -nostdin -v error -y "$@"; }
seqend() { printf '\x00\x00\x01\xb7' >> "$1"; }

# name | size | rate | codec | seconds | extra video options
while IFS='|' read -r name size rate codec secs opts; do
  # shellcheck disable=SC2086
  ff -f lavfi -i testsrc=size=$size:rate=$rate:duration=$secs -c:v $codec $opts -f ${codec} "$name"
  seqend "$name"
done <<'TABLE'
dvd.m2v|720x576|25|mpeg2video|6|-b:v 5000k -maxrate 8000k -bufsize 1835008 -g 12 -bf 2 -aspect 4:3
svcd.m2v|480x576|25|mpeg2video|6|-b:v 2000k -maxrate 2400k -bufsize 1835008 -g 12 -bf 2 -aspect 4:3
vcd.m1v|352x288|25|mpeg1video|6|-b:v 1150k -minrate 1150k -maxrate 1150k -bufsize 327680 -g 15 -bf 2
split.m2v|720x576|25|mpeg2video|20|-b:v 7500k -minrate 7500k -maxrate 7500k -bufsize 1835008 -g 12 -bf 2 -aspect 4:3
TABLE
ff -f lavfi -i sine=duration=6:sample_rate=48000 -ac 2 -c:a mp2 -b:a 224k dvd.mp2
ff -f lavfi -i sine=duration=6:sample_rate=48000 -ac 2 -c:a ac3 -b:a 192k dvd.ac3
ff -f lavfi -i sine=duration=6:sample_rate=44100 -ac 2 -c:a mp2 -b:a 224k vcd.mp2
ff -f lavfi -i sine=duration=20:sample_rate=48000 -ac 2 -c:a mp2 -b:a 224k split.mp2

# Size checks: exactly 100 and 99 bytes of the DVD video.
head -c 100 dvd.m2v > v100.m2v
head -c 99 dvd.m2v > v99.m2v
printf "this is a text file, neither video nor audio, %s\n" "long enough for the size check of the multiplexer" "and for its input detection to look at it" > text.txt
# The marker bit after the bit rate of the first sequence header (byte 10,
# bit 5) cleared; an MPEG audio frame header with the reserved frequency
# index 3 in every frame.
cp dvd.m2v nomarker.m2v
printf "$(printf '\\x%02x' $(( $(od -An -tu1 -j10 -N1 dvd.m2v) & ~0x20 )))" |
  dd of=nomarker.m2v bs=1 seek=10 conv=notrunc status=none
python3 - dvd.mp2 badfreq.mp2 <<'PY'
import sys
d = bytearray(open(sys.argv[1], 'rb').read())
i = 0
while i + 4 <= len(d):
    if d[i] == 0xFF and (d[i+1] & 0xF0) == 0xF0:
        d[i+2] |= 0x0C
        i += 4
    else:
        i += 1
open(sys.argv[2], 'wb').write(d)
PY

# Demultiplexer inputs and ffmpeg's copies of their streams.
ff -f lavfi -i testsrc=size=720x576:rate=25:duration=4 -f lavfi -i sine=duration=4:sample_rate=48000 \
  -c:v mpeg2video -b:v 4000k -c:a ac3 -ac 2 -f vob demux.vob
ff -i demux.vob -map 0:a -c copy -f ac3 demux.vob.ac3
ff -i demux.vob -map 0:v -c copy -f mpeg2video demux.vob.m2v
ff -f lavfi -i testsrc=size=352x288:rate=25:duration=4 -f lavfi -i sine=duration=4:sample_rate=44100 \
  -c:v mpeg1video -b:v 1150k -c:a mp2 -f mpeg demux1.mpg
ff -i demux1.mpg -map 0:v -c copy -f mpeg1video demux1.mpg.m1v
ff -i demux1.mpg -map 0:a -c copy -f mp2 demux1.mpg.mp2
ff -f lavfi -i testsrc=size=352x288:rate=25:duration=2 -f lavfi -i sine=duration=2 \
  -c:v mpeg2video -c:a mp2 -f mpegts demux.ts
head -c 300000 /dev/urandom | tr -d '\107' | python3 -c '
import sys
d = sys.stdin.buffer.read().replace(b"\x00\x00\x01", b"\x00\x02\x01")
sys.stdout.buffer.write(d)' > random.bin
