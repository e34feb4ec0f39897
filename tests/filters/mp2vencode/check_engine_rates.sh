#!/usr/bin/env bash
# The disc rates hold whatever the pictures hold: flat, finely detailed and
# noisy pictures coded for VCD, SVCD and DVD, with the presets and with the
# block the program fills (custom settings bounded by the disc's most; for
# DVD 9.8 Mbit/s less the 224 kbit/s of the audio), state the disc's rate
# and buffer in their sequence headers and keep within them, and mplex, run as the program runs it (variable rate, the disc's mux
# rate), multiplexes each without an under-run; vcdimager or dvdauthor takes
# the result.
#   check_engine_rates.sh HOST_EXE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=engine_case.sh
. "$here/engine_case.sh"
prepare_host "$1"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT

# The decoder's buffer over the stream in coding order: bits come in at the
# header's rate and each picture (with the headers before it) leaves whole at
# its decoding time. A constant-rate stream starts as its first vbv_delay
# says and must neither run dry nor overflow; a variable-rate one (vbv_delay
# 0xFFFF) starts full, stops filling when full and must not run dry.
# Prints "ok" or what went wrong.
buffer_model() {
  python3 - "$@" <<'PY'
import sys
path, rate, size, fps = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
d = open(path, 'rb').read()
pictures, groups = [], []
i = d.find(b'\x00\x00\x01')
while i >= 0 and i + 8 <= len(d):
    if d[i + 3] == 0x00:
        pictures.append(i)
    elif d[i + 3] in (0xB3, 0xB8):
        groups.append(i)
    i = d.find(b'\x00\x00\x01', i + 3)
if not pictures:
    sys.exit(print('no pictures'))
begin = [0]
for k in range(1, len(pictures)):
    heads = [g for g in groups if pictures[k - 1] < g < pictures[k]]
    begin.append(heads[0] if heads else pictures[k])
bits = [((begin[k + 1] if k + 1 < len(begin) else len(d)) - begin[k]) * 8 for k in range(len(begin))]
b = d[pictures[0] + 4:pictures[0] + 8]
delay = ((b[1] & 7) << 13) | (b[2] << 5) | (b[3] >> 3)
cbr = delay != 0xFFFF
# Constant rate: by the first decoding the bits up to the first picture's
# start code and delay/90000 s of the rate have come in.
level = (pictures[0] + 4) * 8 + rate * delay / 90000.0 if cbr else size
faults = []
for n, s in enumerate(bits):
    if cbr and level > size + 64:
        faults.append('picture %d: buffer holds %d bits of %d' % (n, level, size))
    if level < s:
        faults.append('picture %d: %d bits, %d in the buffer' % (n, s, level))
    level += rate / fps - s
    if not cbr:
        level = min(level, size)
print('ok' if not faults else '; '.join(faults[:3]) + (' (%d faults)' % len(faults)))
PY
}

# The bit rate and VBV buffer size (bits) the first sequence header states.
header_rate_buffer() {
  python3 - "$1" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read()
i = d.find(b'\x00\x00\x01\xb3') + 4
rate = d[i + 4] << 10 | d[i + 5] << 2 | d[i + 6] >> 6
vbv = (d[i + 6] & 0x1f) << 5 | d[i + 7] >> 3
j = d.find(b'\x00\x00\x01\xb5', i)
if j > 0 and d[j + 4] >> 4 == 1:  # MPEG-2: the extension's high bits
    rate |= ((d[j + 6] & 0x1f) << 7 | d[j + 7] >> 1) << 18
    vbv |= d[j + 8] << 10
print(rate * 400, vbv * 16384)
PY
}

# name | input | size | host options | header rate | buffer | mplex options | disc (vcdimager type or dvd)
while IFS='|' read -r name input size opts rate buffer mplexopts disc; do
  w=${size%x*} h=${size#*x}
  es=$out/$name.m2v
  # shellcheck disable=SC2086
  if ! run_host "$name" --in "$in/$input.yuv" --out "$es" --width "$w" --height "$h" --rate 25000 --N 15 --M 3 $opts; then
    say "$name: the host failed: $(cat "$out/$name.log" "$out/$name.err")"; continue
  fi
  grep -qx "pictures 75" "$out/$name.log" || say "$name: pictures fed: $(cat "$out/$name.log")"
  stated=$(header_rate_buffer "$es")
  [ "$stated" = "$rate $buffer" ] || say "$name: the header states rate and buffer $stated, want $rate $buffer"
  model=$(buffer_model "$es" "$rate" "$buffer" 25)
  [ "$model" = ok ] || say "$name: buffer model: $model"
  audio=$in/audio44.mp2
  [ "$disc" = dvd ] && audio=$in/audio48.mp2
  # shellcheck disable=SC2086
  if mplex -V $mplexopts -o "$tmp/$name.mpg" "$es" "$audio" >"$tmp/$name.mplex" 2>&1 &&
     grep -q 'MUX STATUS: no under-runs detected' "$tmp/$name.mplex"; then
    if [ "$disc" = dvd ]; then
      { VIDEO_FORMAT=PAL dvdauthor -o "$tmp/$name.dvd" -t "$tmp/$name.mpg" &&
        VIDEO_FORMAT=PAL dvdauthor -o "$tmp/$name.dvd" -T; } >"$tmp/$name.dvdauthor" 2>&1 ||
        say "$name: dvdauthor refuses it: $(tail -3 "$tmp/$name.dvdauthor")"
    else
      (cd "$tmp" && vcdimager -t "$disc" -c "$name.cue" -b "$name.bin" "$name.mpg" >"$tmp/$name.vcdimager" 2>&1) ||
        say "$name: vcdimager -t $disc refuses it: $(tail -3 "$tmp/$name.vcdimager")"
    fi
  else
    say "$name: mplex -V $mplexopts: $(grep -E 'ERROR|too late|under-run' "$tmp/$name.mplex" | head -3)"
  fi
  echo "$name: $model, $(grep -o 'Average bit-rate : *[0-9]*' "$tmp/$name.mplex" | tr -s ' ')"
done <<'TABLE'
vcd_flat|vcd_pal|352x288|--codec 1 --profile 1|1150000|327680|-f 1|vcd2
vcd_detail|vcd_detail|352x288|--codec 1 --profile 1|1150000|327680|-f 1|vcd2
vcd_noise|vcd_noise|352x288|--codec 1 --profile 1|1150000|327680|-f 1|vcd2
vcd_custom_noise|vcd_noise|352x288|--codec 1 --profile 0 --bitrate 1150000 --max-bitrate 1150000|1150000|327680|-f 1|vcd2
svcd_flat|svcd_pal|480x576|--profile 2 --bitrate 2400000 --vbr 1 --max-bitrate 2600000|2520000|1835008|-f 4|svcd
svcd_detail|svcd_detail|480x576|--profile 2 --bitrate 2400000 --vbr 1 --max-bitrate 2600000|2520000|1835008|-f 4|svcd
svcd_custom_detail|svcd_detail|480x576|--profile 0 --bitrate 2500000 --vbr 1 --max-bitrate 2600000|2600000|1835008|-f 4|svcd
dvd_flat|dvd_pal|720x576|--profile 0 --bitrate 5500000 --vbr 1 --max-bitrate 9576000|9576000|1835008|-f 8 -r 10080|dvd
dvd_detail|dvd_detail|720x576|--profile 0 --bitrate 8000000 --vbr 1 --max-bitrate 9576000|9576000|1835008|-f 8 -r 10080|dvd
dvd_noise|dvd_noise|720x576|--profile 0 --bitrate 9576000 --vbr 1 --max-bitrate 9576000|9576000|1835008|-f 8 -r 10080|dvd
TABLE

[ $fail = 0 ] && echo ok
exit $fail
