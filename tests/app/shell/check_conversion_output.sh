#!/usr/bin/env bash
# The conversion from the converter page: the file it names in
# converted.txt lasts as long as its 3 s source (ffprobe, +-0.1 s) and holds
# the new user's MPEG-4 video and the sound.
set -euo pipefail
dir=$1/shell/tools
if [ ! -s "$dir/converted.txt" ]; then
  echo "FAIL: the conversion test named no result"
  exit 1
fi
file=$(tr -d '\r' < "$dir/converted.txt")
file=${file#Z:}
file=${file//\\//}
duration=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$file" | head -n 1)
echo "$file: $duration s"
awk -v a="$duration" 'BEGIN { d = a - 3.0; if (d < 0) d = -d; exit !(d <= 0.1) }'
streams=$(ffprobe -v error -show_entries stream=codec_type,codec_name -of csv=p=0 "$file" | sort | tr '\n' ' ')
echo "streams: $streams"
case "$streams" in
  *mpeg4,video*) ;;
  *) echo "FAIL: no MPEG-4 video"; exit 1 ;;
esac
case "$streams" in
  *,audio*) ;;
  *) echo "FAIL: no sound"; exit 1 ;;
esac
