#!/usr/bin/env bash
# The AVI multiplexer's files, judged by ffprobe and ffmpeg: the codecs,
# 50 frames and 2 s of each stream, the index's key frames (MPEG-4: every
# tenth picture; raw video: every one), a silent decode, and in the
# interleaved files no chunk more than half a second away from the time
# of the chunks around it.
set -euo pipefail
dir=$1
fail=0
say() { echo "$*" >&2; fail=1; }
probe() { ffprobe -v error -select_streams "$2" -show_entries "stream=$3" -of default=nw=1:nk=1 "$dir/$1" | paste -sd' '; }
expect() { [ "$2" = "$3" ] || say "$1: got '$2', expected '$3'"; }
near() { awk -v a="$2" -v b="$3" -v t="$4" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= t) }' || say "$1: $2, expected $3 +- $4"; }

check() {
  local f=$1 video=$2 audio=$3 keys=$4 interleaved=$5
  [ -s "$dir/$f" ] || { say "$f: missing"; return; }
  expect "$f format" "$(ffprobe -v error -show_entries format=format_name -of csv=p=0 "$dir/$f")" avi
  expect "$f video" "$(probe "$f" v:0 codec_name,width,height)" "$video 320 240"
  expect "$f audio" "$(probe "$f" a:0 codec_name)" "$audio"
  frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$dir/$f")
  expect "$f frames" "$frames" 50
  near "$f video duration" "$(ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 "$dir/$f")" 2.0 0.05
  adur=$(ffprobe -v error -select_streams a:0 -show_entries packet=pts_time,duration_time -of csv=p=0 "$dir/$f" |
    awk -F, '{ e = $1 + $2; if (e > m) m = e } END { print m }')
  near "$f audio duration" "$adur" 2.0 0.06
  # Key flags come from the index: ffprobe's packet flags.
  got=$(ffprobe -v error -select_streams v:0 -show_entries packet=flags -of csv=p=0 "$dir/$f" | grep -c '^K' || true)
  expect "$f key frames" "$got" "$keys"
  out=$(ffmpeg -nostdin -v error -i "$dir/$f" -f null - 2>&1) || say "$f: ffmpeg failed"
  [ -z "$out" ] || say "$f: ffmpeg says: $out"
  if [ "$interleaved" = 1 ]; then
    spread=$(ffprobe -v error -show_entries packet=pos,dts_time -of csv=p=0 "$dir/$f" | sort -t, -k2 -n |
      awk -F, 'NR > 1 { d = $1 - last; if (d < 0) d = -d; if (d > m) m = d } { last = $1 } END { print m + 0 }')
    near "$f interleaving (largest time step between neighbouring chunks)" "$spread" 0 0.5
  fi
}

check rgb_pcm_none.avi rawvideo pcm_s16le 50 0
check rgb_pcm_full.avi rawvideo pcm_s16le 50 1
check mpeg4_mp3_none.avi mpeg4 mp3 5 0
check mpeg4_mp3_capture.avi mpeg4 mp3 5 1
check mpeg4_mp3_buffered.avi mpeg4 mp3 5 0
# Layer II arrived in pieces across its frames: one chunk a frame.
check mpeg4_mp2_full.avi mpeg4 mp2 5 1
expect "mpeg4_mp2_full.avi audio chunks" "$(probe mpeg4_mp2_full.avi a:0 nb_frames)" 84
expect "engine.avi video" "$(probe engine.avi v:0 codec_name,width,height,nb_frames)" "rawvideo 64 48 25"
expect "engine.avi audio" "$(probe engine.avi a:0 codec_name,sample_rate,channels)" "pcm_s16le 8000 1"
# The raw frames are stored bottom-up as they came: the source's last row
# in memory (green 249) is the picture's top row, its first (green 0) the
# bottom.
rows=$(ffmpeg -nostdin -v error -i "$dir/engine.avi" -frames:v 1 -f rawvideo -pix_fmt rgb24 - | od -An -tu1 -v |
  tr -s ' ' '\n' | grep -v '^$' | awk 'NR == 2 { top = $1 } NR == 47 * 192 + 2 { bottom = $1 } END { print top, bottom }')
expect "engine.avi picture (top and bottom rows' green)" "$rows" "249 0"
exit $fail
