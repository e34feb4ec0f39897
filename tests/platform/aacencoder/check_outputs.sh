#!/usr/bin/env bash
# The encoder filters' files: an MP4 with 44.1 kHz stereo AAC-LC near
# 128 kbit/s and a 3GP with 8 kHz mono AMR-NB near 12.2 kbit/s, three
# seconds each, decoded by ffmpeg without a word.
set -euo pipefail
dir=$1
fail=0
probe() { ffprobe -v error -select_streams a:0 -show_entries "stream=$2" -of default=nw=1:nk=1 "$dir/$1" | paste -sd' '; }
expect() { [ "$2" = "$3" ] || { echo "$1: got '$2', expected '$3'" >&2; fail=1; }; }
near() { awk -v a="$2" -v b="$3" -v t="$4" 'BEGIN{exit !(a >= b*(1-t) && a <= b*(1+t))}' || { echo "$1: $2 not within $4 of $3" >&2; fail=1; }; }
expect aac.mp4 "$(probe aac.mp4 codec_name,sample_rate,channels)" "aac 44100 2"
expect amr.3gp "$(probe amr.3gp codec_name,sample_rate,channels)" "amr_nb 8000 1"
near aac.mp4 "$(probe aac.mp4 bit_rate)" 128000 0.2
near amr.3gp "$(probe amr.3gp bit_rate)" 12200 0.2
for f in aac.mp4 amr.3gp; do
  near "$f duration" "$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$dir/$f")" 3.0 0.05
  out=$(ffmpeg -nostdin -v error -i "$dir/$f" -f null - 2>&1) || true
  [ -z "$out" ] || { echo "$f: ffmpeg says: $out" >&2; fail=1; }
done
exit $fail
