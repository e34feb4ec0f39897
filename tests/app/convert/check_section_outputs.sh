#!/usr/bin/env bash
# The compress sections' files: containers, codecs, picture sizes, rates
# and channels of each preset, bit rates within 20 %, and a decode by
# ffmpeg that prints nothing.
set -uo pipefail
dir=$1
fail=0
probe() { ffprobe -v error -select_streams "$2" -show_entries "stream=$3" -of default=nw=1:nk=1 "$dir/$1" | paste -sd' '; }
expect() { [ "$2" = "$3" ] || { echo "$1: got '$2', expected '$3'" >&2; fail=1; }; }
near() { awk -v a="$2" -v b="$3" 'BEGIN{exit !(a >= b*0.8 && a <= b*1.2)}' || { echo "$1: $2 not within 20 % of $3" >&2; fail=1; }; }
# Bit rate of one stream from its packets (containers do not all state it).
rate() {
  local t
  t=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$dir/$1")
  ffprobe -v error -select_streams "$2" -show_entries packet=size -of default=nw=1:nk=1 "$dir/$1" |
    awk -v t="$t" '{b += $1} END {if (t > 0) printf "%d", b * 8 / t; else print 0}'
}
check() { # file format vcodec size vrate acodec arate channels abitrate
  local f=$1
  [ -s "$dir/$f" ] || { echo "$f: missing" >&2; fail=1; return; }
  expect "$f format" "$(ffprobe -v error -show_entries format=format_name -of default=nw=1:nk=1 "$dir/$f")" "$2"
  expect "$f video" "$(probe "$f" v:0 codec_name,width,height | tr ' ' ' ')" "$3 $4"
  near "$f video bit rate" "$(rate "$f" v:0)" "$5"
  expect "$f audio" "$(probe "$f" a:0 codec_name,sample_rate,channels)" "$6 $7 $8"
  near "$f audio bit rate" "$(rate "$f" a:0)" "$9"
  local out
  out=$(ffmpeg -nostdin -v error -i "$dir/$f" -f null - 2>&1)
  [ -z "$out" ] || { echo "$f: ffmpeg says: $out" >&2; fail=1; }
}
check ipod_h264.mp4 "mov,mp4,m4a,3gp,3g2,mj2" h264 "320 240" 768000 aac 48000 2 128000
check ipod_mpeg4.mp4 "mov,mp4,m4a,3gp,3g2,mj2" mpeg4 "320 240" 768000 aac 48000 2 128000
check psp_h264.mp4 "mov,mp4,m4a,3gp,3g2,mj2" h264 "320 240" 512000 aac 48000 2 128000
check h264.3gp "mov,mp4,m4a,3gp,3g2,mj2" h264 "176 144" 128000 amr_nb 8000 1 12200
check dsl512.wmv asf wmv2 "360 288" 422400 wmav2 44100 2 64024
expect "dsl512.wmv frame rate" "$(probe dsl512.wmv v:0 avg_frame_rate)" "25/1"
# "WMV DSL 512" through the whole conversion graph from a 2 s RGB AVI with
# PCM (BuildConversionGraph): container, codecs, the preset's picture
# size and frame rate, the audio's rate, channels and bit rate, the
# source's two seconds and a silent decode. (The video's rate is not
# judged: two seconds of a test pattern leave a rate control nothing to
# spend.)
conv() { # file format vcodec size fps acodec arate channels abitrate
  local f=$1
  [ -s "$dir/$f" ] || { echo "$f: missing" >&2; fail=1; return; }
  expect "$f format" "$(ffprobe -v error -show_entries format=format_name -of default=nw=1:nk=1 "$dir/$f")" "$2"
  expect "$f video" "$(probe "$f" v:0 codec_name,width,height)" "$3 $4"
  expect "$f frame rate" "$(probe "$f" v:0 avg_frame_rate)" "$5"
  expect "$f audio" "$(probe "$f" a:0 codec_name,sample_rate,channels)" "$6 $7 $8"
  near "$f audio bit rate" "$(rate "$f" a:0)" "$9"
  local d
  d=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$dir/$f")
  awk -v d="$d" 'BEGIN { exit !(d > 1.8 && d < 2.3) }' || { echo "$f: lasts $d s, the source 2 s" >&2; fail=1; }
  local out
  out=$(ffmpeg -nostdin -v error -i "$dir/$f" -f null - 2>&1)
  [ -z "$out" ] || { echo "$f: ffmpeg says: $out" >&2; fail=1; }
}
conv conv_dsl512.wmv asf wmv2 "360 288" 25/1 wmav2 44100 2 64024
# The MP4 and 3GP presets through the whole conversion graph from a 4 s
# 640x480 AVI with MPEG-4 and MP3, whose splitter feeds both streams from one
# thread: the preset's codecs, picture size and frame rate, audio and
# video rates within 20 %, the source's four seconds and a silent decode.
mobile() { # file frame-rate, then check's arguments after the file
  local f=$1 fps=$2
  shift 2
  check "$f" "$@"
  [ -s "$dir/$f" ] || return
  expect "$f frame rate" "$(probe "$f" v:0 r_frame_rate)" "$fps"
  local d
  d=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$dir/$f")
  awk -v d="$d" 'BEGIN { exit !(d > 3.8 && d < 4.3) }' || { echo "$f: lasts $d s, the source 4 s" >&2; fail=1; }
}
mp4="mov,mp4,m4a,3gp,3g2,mj2"
mobile conv_ipod_mpeg4.mp4 25/1 "$mp4" mpeg4 "320 240" 768000 aac 48000 2 128000
mobile conv_ipod_h264.mp4 25/1 "$mp4" h264 "320 240" 768000 aac 48000 2 128000
mobile conv_psp_h264.mp4 25/1 "$mp4" h264 "320 240" 512000 aac 48000 2 128000
mobile conv_h264.3gp 15/1 "$mp4" h264 "176 144" 128000 amr_nb 8000 1 12200
# The brands of the device kinds.
for f in ipod_h264.mp4 psp_h264.mp4 h264.3gp conv_ipod_h264.mp4 conv_psp_h264.mp4 conv_h264.3gp; do
  echo "$f: $(ffprobe -v error -show_entries format_tags=major_brand -of default=nw=1:nk=1 "$dir/$f")"
done
exit $fail
