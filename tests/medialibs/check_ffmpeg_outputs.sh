#!/usr/bin/env bash
# Host check of the files the libavformat/libavcodec and x264 smoke tests
# wrote: ffprobe lists the codecs, sizes and sample rates each writer put in
# its .expect file, ffmpeg decodes every file without a word, and where the
# writer left a .frames count ffprobe decodes that many frames.
set -euo pipefail
out=$1/out
fail=0
n=0
for expect in "$out"/*.expect; do
  [ -f "$expect" ] || continue
  f=${expect%.expect}; n=$((n + 1))
  # Data streams (DVD navigation) are left out, and so are the side-data
  # rows and fields ffprobe adds to MPEG video.
  got=$( { ffprobe -v error -select_streams v -show_entries stream=codec_name,width,height -of csv=p=0 "$f"
           ffprobe -v error -select_streams a -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 "$f"
         } | sed '/^,*$/d; s/,*$//')
  if [ "$got" != "$(cat "$expect")" ]; then
    echo "FAIL $(basename "$f"): ffprobe reads '$got', written '$(cat "$expect" | tr '\n' ' ')'"; fail=1
  fi
  msg=$(ffmpeg -nostdin -v error -i "$f" -f null - 2>&1)
  if [ -n "$msg" ]; then echo "FAIL $(basename "$f"): ffmpeg decoding says: $msg"; fail=1; fi
done
for frames in "$out"/*.frames; do
  [ -f "$frames" ] || continue
  f=${frames%.frames}
  got=$(ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$f")
  if [ "$got" != "$(cat "$frames")" ]; then
    echo "FAIL $(basename "$f"): ffprobe decodes $got frames, the smoke test $(cat "$frames")"; fail=1
  fi
done
[ $n -gt 20 ] || { echo "FAIL only $n outputs to check"; fail=1; }
[ $fail = 0 ] && echo "ok: $n files"
exit $fail
