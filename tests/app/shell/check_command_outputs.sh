#!/usr/bin/env bash
# What the program's command tests left: the file of the format picked in
# the Convert menu, DVD (ffprobe: a program stream of PAL MPEG-2, 720 or 704 wide) and
# the image "UDF Image from Folder..." mastered (isoinfo: it holds the
# folder's VIDEO_TS files).
set -euo pipefail
dir=$1/shell/commands/out
fail=0
mpg=$dir/menu_format.mpg
if [ -s "$mpg" ]; then
  format=$(ffprobe -v error -show_entries format=format_name -of default=nw=1:nk=1 "$mpg")
  video=$(ffprobe -v error -select_streams v -show_entries stream=codec_name,width,height -of csv=p=0 "$mpg" | head -n 1)
  [ "$format" = mpeg ] || { echo "FAIL: $mpg is '$format', not an MPEG program stream"; fail=1; }
  case "$video" in
    mpeg2video,720,576*|mpeg2video,704,576*) ;;
    *) echo "FAIL: $mpg video '$video', not DVD's PAL MPEG-2"; fail=1 ;;
  esac
  echo "$mpg: $format, $video"
else
  echo "FAIL: $mpg missing or empty"; fail=1
fi
iso=$dir/full.iso
if [ -s "$iso" ]; then
  listing=$(isoinfo -f -i "$iso")
  for f in /VIDEO_TS/VIDEO_TS.IFO /VIDEO_TS/VTS_01_0.IFO /VIDEO_TS/VTS_01_1.VOB; do
    grep -qix "$f;1\|$f" <<<"$listing" || { echo "FAIL: $iso lacks $f"; fail=1; }
  done
  echo "$iso: $(grep -c . <<<"$listing") entries"
else
  echo "FAIL: $iso missing or empty"; fail=1
fi
exit $fail
