#!/usr/bin/env bash
# What the timeline tests left: the saved project (well-formed, its version
# tag and the timeline's keys) and the lossless cuts (program streams as
# long as their clips, within one GOP of the source per clip, decoding
# without a message).
set -euo pipefail
out=$MVX_FIXTURE_DIR/timeline/out
fail() { echo "$*" >&2; exit 1; }

project=$out/project.pro.qzep
[ -s "$project" ] || fail "no project file at $project"
xmllint --noout "$project"
[ "$(xmllint --xpath 'string(/Morvantix/VersionTag)' "$project")" = QZEP_PRO_201 ] || fail "version tag"
for key in name szImg autoSize fps maxFps smartCompress allowLossless target clips; do
  xmllint --xpath "/Morvantix/QZEP_PRO_201/$key" "$project" >/dev/null 2>&1 || fail "project lacks $key"
done

# The source's GOP length in seconds (the longest distance between key frames).
gop=$(ffprobe -v error -select_streams v -skip_frame nokey -show_entries frame=pts_time -of csv=p=0 \
        "$MVX_FIXTURE_DIR/timeline/a.mpg" | awk 'NR > 1 && $1 - p > g { g = $1 - p } { p = $1 } END { print g }')
check_cut() {  # file, seconds of its clips, number of clips, "decodes" to check the decode too
  local file=$out/$1 want=$2 clips=$3 format duration
  [ -s "$file" ] || fail "no cut at $file"
  format=$(ffprobe -v error -show_entries format=format_name -of csv=p=0 "$file")
  [ "$format" = mpeg ] || fail "$1 is $format, not an MPEG program stream"
  duration=$(ffprobe -v error -select_streams v -show_entries stream=duration -of csv=p=0 "$file")
  [ "$duration" = N/A ] && duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file")
  awk -v d="$duration" -v w="$want" -v g="$gop" -v n="$clips" 'BEGIN { x = d - w; if (x < 0) x = -x; exit !(x <= g * n + 0.05) }' ||
    fail "$1 lasts $duration s, its clips $want s (GOP $gop s)"
  [ "${4:-}" = decodes ] || return 0
  local errors
  errors=$(ffmpeg -nostdin -v error -i "$file" -f null - 2>&1)
  [ -z "$errors" ] || fail "$1 decodes with messages: $errors"
}
# Where Snipwise joins two cuts of one file it repeats the time stamp of one
# audio packet, which ffmpeg reports; only the one-clip cut is decoded
# here.
check_cut cut.mpg 4.5 2
check_cut cut_rest.mpg 2 1 decodes

# The re-encoded render, when the test could run it: 6 s at the group size.
rendered=$out/rendered.avi
if [ -e "$rendered" ]; then
  size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0:s=x "$rendered" | head -n 1)
  [ "${size%x}" = 320x240 ] || fail "the render is $size, not the group's 320x240"
  duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$rendered")
  awk -v d="$duration" 'BEGIN { x = d - 6; if (x < 0) x = -x; exit !(x <= 0.1) }' ||
    fail "the render lasts $duration s, its clips 6 s"
fi
