#!/usr/bin/env bash
# Host-side checks of the cut outputs that snipwise_cut_producer wrote
# (the cut scenarios): ffmpeg decodes them without a word, ffprobe sees
# them start with an I picture, holds the frames the intervals ask for
# (within a group of pictures), a continuous display clock across joins,
# and a program end code at the end of every destination.
set -uo pipefail
dir=${MVX_FIXTURE_DIR:?}/snipwise/out
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# check <file> <min frames> <max frames>
check() {
  local f=$dir/$1.mpg min=$2 max=$3
  [ -s "$f" ] || { fail "$1: missing"; return; }
  local errors
  errors=$(ffmpeg -nostdin -v error -i "$f" -f null - 2>&1)
  [ -z "$errors" ] || fail "$1: ffmpeg reports: $(echo "$errors" | head -3)"
  local frames
  frames=$(ffprobe -v error -select_streams v:0 -show_entries frame=pict_type,best_effort_timestamp \
    -of csv=p=0 "$f" | grep -E '^[0-9N]')
  local first count
  first=$(head -1 <<<"$frames" | cut -d, -f2)
  count=$(echo "$frames" | wc -l)
  [ "$first" = I ] || fail "$1: first picture is '$first', not I"
  [ "$count" -ge "$min" ] && [ "$count" -le "$max" ] || fail "$1: $count frames, not within $min..$max"
  # Display times: every step one frame (3,600 ticks at 25 fps).
  local steps
  steps=$(echo "$frames" | cut -d, -f1 | grep -v N/A | sort -n | awk 'NR > 1 { print $1 - p } { p = $1 }' | sort -u | tr '\n' ' ')
  [ "$steps" = "3600 " ] || fail "$1: display steps '$steps'"
  [ "$(tail -c 4 "$f" | od -An -tx1 | tr -d ' \n')" = 000001b9 ] || fail "$1: no program end code at the end"
  # Audio lasts as long as the video, within a few audio frames.
  local vd ad
  vd=$(ffprobe -v error -select_streams v:0 -show_entries packet=pts -of csv=p=0 "$f" | grep -v N/A | sort -n |
    awk 'NR == 1 { a = $1 } { b = $1 } END { print (b - a) / 90000 }')
  ad=$(ffprobe -v error -select_streams a:0 -show_entries packet=pts -of csv=p=0 "$f" | grep -v N/A | sort -n |
    awk 'NR == 1 { a = $1 } { b = $1 } END { print (b - a) / 90000 }')
  awk -v v="$vd" -v a="$ad" 'BEGIN { d = v - a; if (d < 0) d = -d; exit !(d < 0.3) }' ||
    fail "$1: video spans $vd s, audio $ad s"
  echo "$1: $count frames, first $first, video $vd s, audio $ad s"
}

# [5 s, 10 s] at 25 fps: 125 frames, starting at the next group (12).
check cut_single 110 131
# [5 s, 10 s] and [12 s, 15 s] joined: 200 frames; and [2 s, 4 s] apart.
check cut_join 176 212
check cut_join_1 36 56
check cut_zero 72 81
check cut_vcd 86 106
check cut_ac3 86 106
# Remultiplexed streams: one video and one audio stream, decode times
# rising in each, whole 2,324-byte packs, no decoding errors.
remux() {
  local f=$dir/$1.mpg tail=$2
  [ -s "$f" ] || { fail "$1: missing"; return; }
  local errors streams
  errors=$(ffmpeg -nostdin -v error -i "$f" -f null - 2>&1)
  [ -z "$errors" ] || fail "$1: ffmpeg reports: $(echo "$errors" | head -3)"
  streams=$(ffprobe -v error -show_entries stream=codec_type -of default=nw=1:nk=1 "$f" | grep -v '^$' | sort |
    tr '\n' ' ')
  [ "$streams" = "audio video " ] || fail "$1: streams '$streams'"
  local backwards
  backwards=$(ffprobe -v error -show_entries packet=stream_index,dts -of csv=p=0 "$f" |
    awk -F, '$2 != "N/A" { if (($1 in last) && $2 <= last[$1]) n++; last[$1] = $2 } END { print n + 0 }')
  [ "$backwards" = 0 ] || fail "$1: $backwards decode times that do not rise"
  local size
  size=$(stat -c %s "$f")
  [ $(((size - tail) % 2324)) = 0 ] || fail "$1: $size bytes are not whole packs"
  echo "$1: $streams, $((size / 2324)) packs"
}
remux remux_svcd 0
remux remux_vcd 4
exit $((failures > 0))
