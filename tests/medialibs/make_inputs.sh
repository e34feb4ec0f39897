#!/usr/bin/env bash
# Inputs of the media library smoke tests, made by the host's ffmpeg into
# $1/medialibs/in: a file per decoder with the frame counts ffprobe decodes,
# the elementary streams mplex multiplexes, and the stills SDL2_image loads
# with ffmpeg's rgb24 decode of each.
set -euo pipefail
dir=$1/medialibs
rm -rf "$dir"; mkdir -p "$dir/in" "$dir/out"
cd "$dir/in"
ff() { ffmpeg -nostdin -v error -y "$@"; }
src=(-f lavfi -i testsrc=size=176x144:rate=25:duration=1 -f lavfi -i sine=frequency=440:duration=1)

# name | ffmpeg output options (the conversion sources: AVI, program and
# transport streams, MOV/MP4, WAV, ASF, RealMedia, DV and raw streams)
while IFS='|' read -r name opts; do
  # shellcheck disable=SC2086
  ff "${src[@]}" $opts "$name"
done <<'TABLE'
mpeg1.m1v|-an -c:v mpeg1video
mpeg2.ts|-c:v mpeg2video -c:a mp2 -ar 48000
mpeg2.mpg|-c:v mpeg2video -c:a ac3 -ar 48000 -f vob
mpeg4.avi|-c:v mpeg4 -c:a libmp3lame -ar 44100
h264.mp4|-c:v libx264 -preset veryfast -c:a aac
msmpeg4v2.avi|-c:v msmpeg4v2 -c:a pcm_u8
msmpeg4v3.avi|-c:v msmpeg4 -c:a pcm_s16le
wmv2.asf|-c:v wmv2 -c:a wmav2
rv10.rm|-c:v rv10 -c:a ac3 -ar 48000
rv20.rm|-c:v rv20 -c:a ac3 -ar 48000
mjpeg.avi|-an -c:v mjpeg -pix_fmt yuvj420p
raw.avi|-an -c:v rawvideo -pix_fmt yuv420p
movie.mov|-c:v mpeg4 -c:a pcm_s16be
audio.mp2|-vn -c:a mp2 -ar 44100
audio.wav|-vn -c:a pcm_s24le
TABLE
ff -f lavfi -i testsrc=size=720x576:rate=25:duration=1 -f lavfi -i sine=duration=1:sample_rate=48000 \
  -c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le -ac 2 -f dv dv.dv

# The frame count of each stream, as ffprobe decodes it.
: > decoders.txt
for f in mpeg1.m1v mpeg2.ts mpeg2.mpg mpeg4.avi h264.mp4 msmpeg4v2.avi msmpeg4v3.avi wmv2.asf \
         rv10.rm rv20.rm mjpeg.avi raw.avi movie.mov audio.mp2 audio.wav dv.dv; do
  for t in v a; do
    # Program and transport streams add empty program rows.
    n=$(ffprobe -v error -count_frames -select_streams $t:0 -show_entries stream=nb_read_frames -of csv=p=0 "$f" |
        awk -F, '$1 != "" && n == "" { n = $1 } END { print n }')
    [ -z "$n" ] || echo "$f $t $n" >> decoders.txt
  done
done

# mplex inputs: a DVD pair and a VCD pair. ffmpeg's raw streams end without
# a sequence end code, which mplex needs to keep the last picture.
ff -f lavfi -i testsrc=size=720x576:rate=25:duration=4 -c:v mpeg2video -b:v 5000k -maxrate 8000k \
  -bufsize 1835008 -g 12 -bf 2 -aspect 4:3 -f mpeg2video mplex_dvd.m2v
ff -f lavfi -i testsrc=size=352x288:rate=25:duration=4 -c:v mpeg1video -b:v 1150k -minrate 1150k \
  -maxrate 1150k -bufsize 327680 -g 15 -bf 2 -f mpeg1video mplex_vcd.m1v
printf '\x00\x00\x01\xb7' | tee -a mplex_dvd.m2v >> mplex_vcd.m1v
ff -f lavfi -i sine=duration=4:sample_rate=48000 -ac 2 -c:a mp2 -b:a 224k mplex_dvd.mp2
ff -f lavfi -i sine=duration=4:sample_rate=44100 -ac 2 -c:a mp2 -b:a 224k mplex_vcd.mp2

# Stills and their rgb24 decodes.
ff -f lavfi -i testsrc=size=160x120:rate=1 -frames:v 1 still.png
ff -f lavfi -i testsrc=size=160x120:rate=1 -frames:v 1 -pix_fmt bgr24 still.bmp
ff -f lavfi -i testsrc=size=160x120:rate=1 -frames:v 1 -q:v 2 still.jpg
for f in still.png still.bmp still.jpg; do ff -i "$f" -f rawvideo -pix_fmt rgb24 "$f.rgb"; done

echo "this is not a picture nor an MPEG stream" > not_mpeg.txt
