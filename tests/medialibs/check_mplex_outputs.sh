#!/usr/bin/env bash
# Host check of the streams the mplex smoke test multiplexed: dvdauthor (PAL)
# authors the DVD stream and lsdvd reads the title back, vcdimager takes the
# VCD stream as VCD 2.0, and ffmpeg's stream copies of both are the
# elementary streams that went in, byte for byte.
set -euo pipefail
dir=$(cd "$1" && pwd)
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail=0
say() { echo "FAIL $*"; fail=1; }

if VIDEO_FORMAT=PAL dvdauthor -o "$tmp/dvd" -t "$dir/out/mplex_dvd.mpg" >"$tmp/author.log" 2>&1 &&
   VIDEO_FORMAT=PAL dvdauthor -o "$tmp/dvd" -T >>"$tmp/author.log" 2>&1; then
  lsdvd "$tmp/dvd" >"$tmp/lsdvd.txt" 2>&1 || say "lsdvd refuses the authored DVD: $(cat "$tmp/lsdvd.txt")"
  grep -q '^Title: 01, Length: 00:00:0[34]' "$tmp/lsdvd.txt" ||
    say "lsdvd reads no 4 s title: $(cat "$tmp/lsdvd.txt")"
else
  say "dvdauthor refuses mplex_dvd.mpg: $(tail -5 "$tmp/author.log")"
fi

( cd "$tmp" && vcdimager -t vcd2 -c vcd.cue -b vcd.bin "$dir/out/mplex_vcd.mpg" >vcd.log 2>&1 ) ||
  say "vcdimager refuses mplex_vcd.mpg: $(tail -5 "$tmp/vcd.log")"

# stream | stream copy format | elementary stream that went in
while read -r mpg map fmt es; do
  ffmpeg -nostdin -v error -y -i "$dir/out/$mpg" -map "$map" -c copy -f "$fmt" "$tmp/copy" ||
    { say "ffmpeg cannot copy $map of $mpg"; continue; }
  [ "$(md5sum < "$tmp/copy")" = "$(md5sum < "$dir/in/$es")" ] ||
    say "$map of $mpg is not $es ($(stat -c %s "$tmp/copy") vs $(stat -c %s "$dir/in/$es") bytes)"
done <<'TABLE'
mplex_dvd.mpg 0:v:0 mpeg2video mplex_dvd.m2v
mplex_dvd.mpg 0:a:0 mp2 mplex_dvd.mp2
mplex_vcd.mpg 0:v:0 mpeg1video mplex_vcd.m1v
mplex_vcd.mpg 0:a:0 mp2 mplex_vcd.mp2
TABLE
[ $fail = 0 ] && echo "ok"
exit $fail
