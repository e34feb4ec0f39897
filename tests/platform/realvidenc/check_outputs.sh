#!/usr/bin/env bash
# check_outputs.sh DIR: ffprobe reads each converted file as RealMedia with
# RealVideo 2 (and AC-3 where the source had sound) at the source's size
# (cut to a multiple of four) and frame rate, lasting as long as the source
# within half a second, and every picture decodes.
set -euo pipefail
dir=$1
rc=0
probe() { ffprobe -v error "$@"; }
duration() { probe -show_entries format=duration -of csv=p=0 "$1"; }
check() {  # output source video-size rate audio
  local out=$dir/out/$1 src=$dir/$2
  [ -s "$out" ] || { echo "$1 missing"; rc=1; return; }
  local fmt; fmt=$(probe -show_entries format=format_name -of csv=p=0 "$out")
  [ "$fmt" = rm ] || { echo "$1: format $fmt"; rc=1; }
  local v; v=$(probe -select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 "$out")
  [ "$v" = "rv20,$3" ] || { echo "$1: video $v, expected rv20,$3"; rc=1; }
  # RealMedia stamps in milliseconds, so ffprobe's guessed rate rounds
  # 29.97 down; the rate is judged from the pictures per second instead.
  local n d0; n=$(probe -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$out")
  d0=$(duration "$out")
  awk -v n="$n" -v d="$d0" -v want="$4" 'BEGIN { split(want, b, "/"); f = n / d; w = b[1] / b[2];
      exit !(f > w - 0.2 && f < w + 0.2) }' || { echo "$1: $n pictures in $d0 s, expected $4 fps"; rc=1; }
  local a; a=$(probe -select_streams a -show_entries stream=codec_name -of csv=p=0 "$out")
  [ "$a" = "$5" ] || { echo "$1: audio '$a', expected '$5'"; rc=1; }
  local d s; d=$(duration "$out"); s=$(duration "$src")
  awk -v d="$d" -v s="$s" 'BEGIN { x = d - s; exit !(x < 0.5 && x > -0.5) }' ||
    { echo "$1: lasts $d s, source $s s"; rc=1; }
  # Every picture decodes.
  local frames; frames=$(probe -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$out")
  [ "$frames" = "$n" ] || { echo "$1: $frames of $n pictures decode"; rc=1; }
}
check clip.rm clip.avi 320,240 25/1 ac3
check silent.rm silent.avi 176,144 30000/1001 ""
[ $rc = 0 ] && echo "outputs ok"
exit $rc
