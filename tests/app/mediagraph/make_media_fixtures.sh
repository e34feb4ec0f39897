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
#   mpeg1.mpg       ffmpeg's default MPEG: an MPEG-1 system stream (MPEG-1
#                   video, MPEG audio)
#   vcd.mpg         a VCD stream (-target pal-vcd)
#   mpeg2sys.mpg    MPEG-2 video in an MPEG-1 system stream (-f mpeg)
#   mplex.mpg       a program stream of mplex's generic MPEG-2 mode
#   mpeg2.ts, mpeg2.m2ts
#                   MPEG-2 transport streams (188- and 192-byte packets)
#   mpeg1.mpv       MPEG-1 video elementary stream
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
make mpeg1.mpg -f lavfi -i "$video" -f lavfi -i "$audio"
make vcd.mpg -f lavfi -i "$video" -f lavfi -i "$audio" -target pal-vcd -f vcd
make mpeg2sys.mpg -f lavfi -i "$video" -f lavfi -i "$audio" -c:v mpeg2video -c:a mp2 -f mpeg
make mpeg2.ts -f lavfi -i "$video" -f lavfi -i "$audio" -c:v mpeg2video -c:a mp2 -f mpegts
make mpeg2.m2ts -f lavfi -i "$video" -f lavfi -i "$audio" -c:v mpeg2video -c:a mp2 -mpegts_m2ts_mode 1 -f mpegts
make mpeg1.mpv -f lavfi -i "$video" -c:v mpeg1video -f mpeg1video
if [ ! -s "$out/mplex.mpg" ]; then
  ff -f lavfi -i "$video" -c:v mpeg2video -f mpeg2video "$out/tmp.mplex.m2v"
  ff -f lavfi -i "$audio" -c:a mp2 -f mp2 "$out/tmp.mplex.mp2"
  mplex -v 0 -f 3 -r 10000 -o "$out/tmp.mplex.mpg" "$out/tmp.mplex.m2v" "$out/tmp.mplex.mp2"
  rm -f "$out/tmp.mplex.m2v" "$out/tmp.mplex.mp2"
  mv "$out/tmp.mplex.mpg" "$out/mplex.mpg"
fi
for ext in vob dat rm ac3; do
  if [ ! -s "$out/noise.$ext" ]; then
    # Fixed bytes (no start codes, no RIFF): the same file on every run.
    awk 'BEGIN { srand(7); for (i = 0; i < 65536; i++) printf "%c", 32 + int(rand() * 90) }' > "$out/tmp.noise.$ext"
    mv "$out/tmp.noise.$ext" "$out/noise.$ext"
  fi
done
