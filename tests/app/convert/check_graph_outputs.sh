#!/usr/bin/env bash
# check_graph_outputs.sh DIR: the multiplex graph's outputs pass ffprobe
# with one MPEG-2 video and one MPEG audio stream (the DVD
# one beside its navigation packs) and the input's length,
# and dvdauthor takes the DVD one; the requantised title decodes to the
# input's frames.
set -u
dir=$1
rc=0
for f in remux_dvd.mpg remux_mpeg2.mpg; do
  video=$(ffprobe -v error -select_streams v -show_entries stream=codec_name -of csv=p=0 "$dir/out/$f" | tr -d ',\n')
  audio=$(ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 "$dir/out/$f" | tr -d ',\n')
  [ "$video/$audio" = "mpeg2video/mp2" ] || { echo "$f: streams '$video/$audio'"; rc=1; }
  frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$dir/out/$f")
  want=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$dir/in/plain.vob")
  [ "$frames" = "$want" ] || { echo "$f: $frames video frames, the input has $want"; rc=1; }
  errors=$(ffmpeg -nostdin -v error -i "$dir/out/$f" -f null - 2>&1 | head -5)
  [ -z "$errors" ] || { echo "$f: ffmpeg reports: $errors"; rc=1; }
done
tmp=$(mktemp -d)
if ! VIDEO_FORMAT=PAL dvdauthor -o "$tmp/dvd" -t "$dir/out/remux_dvd.mpg" >"$tmp/log" 2>&1 ||
   ! VIDEO_FORMAT=PAL dvdauthor -o "$tmp/dvd" -T >>"$tmp/log" 2>&1; then
  echo "dvdauthor refused remux_dvd.mpg:"; tail -5 "$tmp/log"; rc=1
fi
rm -rf "$tmp"
# The requantised title: smaller, decoding without complaint to the
# input's frame count.
shrunk=$dir/out/title_125.m2v
errors=$(ffmpeg -nostdin -v error -i "$shrunk" -f null - 2>&1 | head -5)
[ -z "$errors" ] || { echo "title_125.m2v: ffmpeg reports: $errors"; rc=1; }
count() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
[ "$(count "$shrunk")" = "$(count "$dir/in/title.mpg")" ] ||
  { echo "title_125.m2v: $(count "$shrunk") frames, the input has $(count "$dir/in/title.mpg")"; rc=1; }
[ "$(stat -c %s "$shrunk")" -lt "$(stat -c %s "$dir/in/title.mpg.video.es")" ] || { echo "title_125.m2v is not smaller"; rc=1; }
# The bare stream through the push source gives the same bytes as the
# program stream through the splitter.
cmp -s "$dir/out/title_m2v_125.m2v" "$shrunk" || { echo "title_m2v_125.m2v differs from title_125.m2v"; rc=1; }
[ $rc = 0 ] && echo "multiplex graph and requantisation outputs ok"
exit $rc
