#!/usr/bin/env bash
# The split test's pieces: three AVI files per source, each as long as its
# piece (within one GOP), whose video packets are the source's own, in the
# source's order, from a key frame near the piece's start, with sound. A
# source without pieces fails.
set -euo pipefail
out=$MVX_FIXTURE_DIR/timeline/out
fail() { echo "$*" >&2; exit 1; }

hashes() {  # the video packets' MD5s, one a line
  ffprobe -v error -select_streams v -show_data_hash MD5 -show_entries packet=data_hash -of csv=p=0 "$1"
}
check_pieces() {  # source name, piece seconds, codec, GOP seconds
  local source=$out/$1 seconds=$2 codec=$3 gop=$4 piece file found duration first start count
  hashes "$source" > "$out/$1.md5"
  for piece in 1 2 3; do
    file=${source}_split_$piece.avi
    [ -s "$file" ] || fail "no piece $piece at $file"
    found=$(ffprobe -v error -select_streams v -show_entries stream=codec_name -of csv=p=0 "$file")
    [ "$found" = "$codec" ] || fail "piece $piece of $1 holds $found video, not the source's $codec"
    found=$(ffprobe -v error -select_streams a -show_entries stream=codec_type -of csv=p=0 "$file")
    [ "$found" = audio ] || fail "piece $piece of $1 has no sound"
    duration=$(ffprobe -v error -select_streams v -show_entries stream=duration -of csv=p=0 "$file")
    [ "$duration" = N/A ] && duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file")
    awk -v d="$duration" -v w="$seconds" -v g="$gop" 'BEGIN { x = d - w; if (x < 0) x = -x; exit !(x <= g + 0.05) }' ||
      fail "piece $piece of $1 lasts $duration s, not $seconds s within a GOP"
    hashes "$file" > "$out/$1_$piece.md5"
    first=$(head -n 1 "$out/$1_$piece.md5")
    # Where the piece begins in the source: the packet like its first one
    # nearest the piece's start (25 frames a second).
    start=$(awk -v h="$first" -v want=$(( (piece - 1) * seconds * 25 )) '$0 == h { d = NR - 1 - want; if (d < 0) d = -d;
              if (best == "" || d < bestd) { best = NR; bestd = d } } END { print best }' "$out/$1.md5")
    [ -n "$start" ] || fail "piece $piece of $1 begins with a packet the source does not have"
    count=$(wc -l < "$out/$1_$piece.md5")
    sed -n "${start},$((start + count - 1))p" "$out/$1.md5" | cmp -s - "$out/$1_$piece.md5" ||
      fail "piece $piece of $1: its video packets are not the source's from packet $start on"
  done
  echo "$1: three pieces of $seconds s with the source's video packets"
}
check_pieces long.avi 30 mpeg4 2
check_pieces short.avi 3 cinepak 1
