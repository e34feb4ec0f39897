#!/usr/bin/env bash
# The ASF writer's file: WMV 8 at the profile's 320 x 240 and 25 fps and
# WMA 2 at 44.1 kHz stereo, three seconds, decoded by ffmpeg without a word.
set -euo pipefail
f=$1/av.wmv
fail=0
probe() { ffprobe -v error -select_streams "$1" -show_entries "stream=$2" -of default=nw=1:nk=1 "$f" | paste -sd' '; }
expect() { [ "$2" = "$3" ] || { echo "$1: got '$2', expected '$3'" >&2; fail=1; }; }
expect format "$(ffprobe -v error -show_entries format=format_name -of csv=p=0 "$f")" asf
expect video "$(probe v:0 codec_name,width,height,avg_frame_rate)" "wmv2 320 240 25/1"
expect audio "$(probe a:0 codec_name,sample_rate,channels)" "wmav2 44100 2"
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$f")
[ "$frames" -ge 74 ] && [ "$frames" -le 76 ] || { echo "video frames: $frames, expected 75" >&2; fail=1; }
out=$(ffmpeg -nostdin -v error -i "$f" -f null - 2>&1) || true
[ -z "$out" ] || { echo "ffmpeg says: $out" >&2; fail=1; }
exit $fail
