#!/usr/bin/env bash
# Host checks of what FileChainOutputsMain wrote ($1: the fixture folder):
# with one MPEG audio entry the delivered PGC holds exactly one audio
# stream, id 0xC0, whose copy is the chosen stream 1 (0xC1) of the title.
set -euo pipefail
dir=$1
fail() { echo "check_outputs: $*" >&2; exit 1; }
got=$dir/filechain_out/one_audio.vob
audio=$(ffprobe -v error -select_streams a -show_entries stream=id,codec_name -of csv=p=0 "$got")
[ "$audio" = "mp2,0x1c0" ] || fail "audio streams of one_audio.vob: $(echo $audio)"
a=$(ffmpeg -nostdin -v error -i "$got" -map 0:a:0 -c copy -f mp2 - | md5sum | cut -d' ' -f1)
b=$(md5sum < "$dir/filechain/pgc1.c1.mp2" | cut -d' ' -f1)
[ "$a" = "$b" ] || fail "its audio ($a) is not stream 0xC1 of the PGC ($b)"
v=$(ffprobe -v error -select_streams v -show_entries stream=id -of csv=p=0 "$got" | cut -d, -f1)
[ "$v" = "0x1e0" ] || fail "video streams: $v"
echo "one audio entry: one MPEG audio stream, 0xC0, equal to stream 0xC1 of the PGC"
