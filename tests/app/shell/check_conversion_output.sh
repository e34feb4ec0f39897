#!/usr/bin/env bash
# The conversion from the converter page: the file it names in
# converted.txt lasts as long as its 3 s source (ffprobe, +-0.1 s). A build
# where the conversion test was skipped writes no name, and there is nothing to judge.
set -euo pipefail
dir=$1/shell/tools
if [ ! -s "$dir/converted.txt" ]; then
  echo "no conversion ran (the conversion test was skipped)"
  exit 0
fi
file=$(tr -d '\r' < "$dir/converted.txt")
file=${file#Z:}
file=${file//\\//}
duration=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$file" | head -n 1)
echo "$file: $duration s"
awk -v a="$duration" 'BEGIN { d = a - 3.0; if (d < 0) d = -d; exit !(d <= 0.1) }'
