#!/usr/bin/env bash
# Program streams for the decoder filter in the graph, into
# $1/mp2vdecode_graph: ffmpeg-made PAL and NTSC DVD streams (B frames,
# interlaced top and bottom field first), 3:2 pulled-down film and a stream
# with a sequence end code; with ffmpeg's decoding and ffprobe's frame count of each.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1/mp2vdecode_graph
mkdir -p "$out"
cd "$out"
g++ -O2 -o yuv_psnr "$here/../../support/host/yuv_psnr.cpp"
g++ -O2 -o layout_check "$here/layout_check.cpp"

interlaced() { echo "testsrc2=size=$1:rate=$2,tinterlace=mode=interleave_top"; }

reference() {
  ffmpeg -v error -y -i "$1.mpg" -fps_mode passthrough -f rawvideo -pix_fmt yuv420p "$1.ref.yuv"
  ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 "$1.mpg" |
    tr -d ',\n' > "$1.count"
}

ffmpeg -v error -y -f lavfi -i "$(interlaced 720x576 50)" -frames:v 50 -target pal-dvd -flags +ildct+ilme -top 1 \
  -g 12 -bf 2 -an pal.mpg
reference pal
ffmpeg -v error -y -i pal.mpg -fps_mode passthrough -vf crop=704:448:16:32 -f rawvideo -pix_fmt yuv420p pal.crop.yuv
ffmpeg -v error -y -f lavfi -i "$(interlaced 720x480 60000/1001)" -frames:v 45 -target ntsc-dvd \
  -flags +ildct+ilme -top 0 -g 15 -bf 2 -an ntsc.mpg
reference ntsc
ffmpeg -v error -y -f lavfi -i "testsrc2=size=720x480:rate=24000/1001" -frames:v 40 -c:v mpeg2video -b:v 6M \
  -g 12 -bf 2 -f mpeg2video film.progressive.m2v
python3 "$here/make_film_stream.py" film.progressive.m2v film.m2v
ffmpeg -v error -y -i film.m2v -c copy -f dvd film.mpg
reference film
# ffmpeg's program streams end without a sequence end code (the last
# reference picture must come out at the end of the stream all the same);
# this one has it, as streams of other encoders do.
ffmpeg -v error -y -f lavfi -i "$(interlaced 720x576 50)" -frames:v 30 -c:v mpeg2video -b:v 6M -flags +ildct+ilme \
  -top 1 -g 12 -bf 2 -f mpeg2video ended.m2v
printf '\x00\x00\x01\xb7' >> ended.m2v
ffmpeg -v error -y -i ended.m2v -c copy -f dvd ended.mpg
reference ended
# 720 x 480 pictures, then a new sequence of 720 x 576: the output follows.
ffmpeg -v error -y -f lavfi -i "testsrc2=size=720x480:rate=25" -frames:v 10 -c:v mpeg2video -b:v 5M -g 12 -bf 2 \
  -f mpeg2video grow.480.m2v
ffmpeg -v error -y -f lavfi -i "testsrc2=size=720x576:rate=25" -frames:v 10 -c:v mpeg2video -b:v 5M -g 12 -bf 2 \
  -f mpeg2video grow.576.m2v
printf '\x00\x00\x01\xb7' >> grow.480.m2v
cat grow.480.m2v grow.576.m2v > grow.m2v
ffmpeg -v error -y -i grow.m2v -c copy -f dvd grow.mpg
