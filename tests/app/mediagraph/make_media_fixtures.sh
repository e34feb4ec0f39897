#!/usr/bin/env bash
# Media files for the source-section and grabber tests, made by ffmpeg:
#   av.avi          Cinepak video and PCM audio (kinds Wine's AVI splitter
#                   describes without decoding)
#   video.avi       Cinepak video only
#   rgb24.avi       uncompressed RGB24 video, 320 x 240, five frames
#   mpeg2.mpg       MPEG-2 program stream (MPEG-2 video, MPEG audio)
#   mpeg2video.avi  MPEG-2 video in an AVI (the probe sees MPEG-2, the
#                   source lookup an AVI)
#   textonly.avi    the same AVI with its stream marked as text, which no
#                   AVI splitter here offers as video or audio
#   mpeg2.vob       the same program stream under a VOB name
#   mpeg2.m2v       MPEG-2 video elementary stream
#   noise.vob, noise.dat, noise.rm, noise.ac3
#                   the same bytes that are no stream at all
set -euo pipefail
out="$1/mediagraph"
mkdir -p "$out"
ff() { ffmpeg -nostdin -loglevel error -y "$@"; }
make() {
  local name=$1; shift
  [ -s "$out/$name" ] && return 0
  local tmp="$out/tmp.$name"
  ff "$@" "$tmp"
  mv "$tmp" "$out/$name"
}
video="testsrc=size=320x240:rate=25:duration=1"
audio="sine=frequency=440:sample_rate=44100:duration=1"
make av.avi -f lavfi -i "$video" -f lavfi -i "$audio" -c:v cinepak -c:a pcm_s16le -ac 2 -f avi
make video.avi -f lavfi -i "$video" -c:v cinepak -f avi
make rgb24.avi -f lavfi -i "testsrc=size=320x240:rate=25:duration=0.2" -c:v rawvideo -pix_fmt bgr24 -f avi
make mpeg2.mpg -f lavfi -i "$video" -f lavfi -i "$audio" -c:v mpeg2video -c:a mp2 -f vob
make mpeg2video.avi -f lavfi -i "$video" -c:v mpeg2video -f avi
if [ ! -s "$out/textonly.avi" ]; then
  # The stream header's type ('vids', 8 bytes behind the "strh" tag) becomes 'txts'.
  at=$(grep -abo strh "$out/mpeg2video.avi" | head -n 1 | cut -d: -f1)
  { head -c $((at + 8)) "$out/mpeg2video.avi"; printf txts; tail -c +$((at + 13)) "$out/mpeg2video.avi"; } \
    > "$out/tmp.textonly.avi"
  mv "$out/tmp.textonly.avi" "$out/textonly.avi"
fi
[ -s "$out/mpeg2.vob" ] || cp "$out/mpeg2.mpg" "$out/mpeg2.vob"
make mpeg2.m2v -f lavfi -i "$video" -c:v mpeg2video -f mpeg2video
for ext in vob dat rm ac3; do
  if [ ! -s "$out/noise.$ext" ]; then
    # Fixed bytes (no start codes, no RIFF): the same file on every run.
    awk 'BEGIN { srand(7); for (i = 0; i < 65536; i++) printf "%c", 32 + int(rand() * 90) }' > "$out/tmp.noise.$ext"
    mv "$out/tmp.noise.$ext" "$out/noise.$ext"
  fi
done
