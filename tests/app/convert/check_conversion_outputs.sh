#!/usr/bin/env bash
# check_conversion_outputs.sh DIR: the conversion graphs' outputs read in
# ffprobe at their format's size, codec and sample rate with the source's
# frame count (+-1), 25 fps and 224 kbit/s audio, the VCD video at its
# constant rate; the copied DVD video is ffmpeg's own stream copy
# byte for byte, the requantised one smaller with the same frames; the
# program stream of the multiplexer inside the graph likewise; each encoder
# spends its format's rate on a detailed source.
set -u
dir=$1
rc=0
probe() { ffprobe -v error -select_streams "$2" -show_entries "stream=$3" -of csv=p=0 "$1" | head -1 | tr -d '\n' | sed 's/,*$//'; }
frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1" | tr -d ',\n'; }
near() { [ "$1" -ge $(($2 - 1)) ] && [ "$1" -le $(($2 + 1)) ]; }
src=$(frames "$dir/in/rgb_pcm.avi")

check() {  # file, video codec,width,height, audio file, audio codec,rate
  local f=$dir/out/$1 video audio
  [ -s "$f" ] || { echo "$1: missing"; rc=1; return; }
  video=$(probe "$f" v:0 codec_name,width,height)
  [ "$video" = "$2" ] || { echo "$1: video '$video', want '$2'"; rc=1; }
  local n; n=$(frames "$f")
  near "${n:-0}" "$src" || { echo "$1: $n frames, the source has $src"; rc=1; }
  if [ -n "$3" ]; then
    audio=$(probe "$dir/out/$3" a:0 codec_name,sample_rate)
    [ "$audio" = "$4" ] || { echo "$3: audio '$audio', want '$4'"; rc=1; }
  fi
  local rate; rate=$(probe "$f" v:0 r_frame_rate)
  [ "$rate" = "25/1" ] || { echo "$1: frame rate $rate"; rc=1; }
  if [ -n "$3" ]; then
    local abr; abr=$(probe "$dir/out/$3" a:0 bit_rate)
    [ "$abr" = "224000" ] || { echo "$3: audio bit rate $abr"; rc=1; }
  fi
  local errors; errors=$(ffmpeg -nostdin -v error -i "$f" -f null - 2>&1 | head -3)
  [ -z "$errors" ] || { echo "$1: ffmpeg reports: $errors"; rc=1; }
}
check dvd_rgb.mpv "mpeg2video,704,576" dvd_rgb.mpa "mp2,48000"
check svcd_rgb.mpv "mpeg2video,480,576" svcd_rgb.mpa "mp2,44100"
check vcd_rgb.mpv "mpeg1video,352,288" vcd_rgb.mpa "mp2,44100"
check dvd_pre.mpv "mpeg2video,704,576" dvd_pre.mpa "mp2,48000"
check dvd_mux.mpg "mpeg2video,704,576" dvd_mux.mpg "mp2,48000"
# The dvdauthor title with AC-3, through its list file and the title source.
check dvd_title.mpv "mpeg2video,720,576" dvd_title.mpa "mp2,48000"
check svcd_title.mpv "mpeg2video,480,576" svcd_title.mpa "mp2,44100"
# The 640x480 AVI with MPEG-4 and MP3, through our AVI splitter and the
# MPEG-4 decoder; its pictures are the ones ffmpeg decodes from it.
src=$(frames "$dir/in/mpeg4_mp3.avi") check dvd_mpeg4.mpv "mpeg2video,704,576" dvd_mpeg4.mpa "mp2,48000"

# On a source with detail in every picture each encoder spends its format's
# video rate (DVD 5.5, SVCD 2.5, VCD 1.15 Mbit/s) within 10 % over its six
# seconds.
for f in dvd_detail.mpv:5500000 svcd_detail.mpv:2500000 vcd_detail.mpv:1150000; do
  name=${f%%:*} want=${f##*:}
  bytes=$(stat -c %s "$dir/out/$name" 2>/dev/null || echo 0)
  awk -v b="$bytes" -v w="$want" 'BEGIN { r = b * 8 / 6; exit !(r > w * 0.9 && r < w * 1.1) }' ||
    { echo "$name: $((bytes * 8 / 6)) bit/s, want $want"; rc=1; }
done

copy=$dir/out/dvd_copy.mpv
if ! cmp -s "$copy" "$dir/in/pal_dvd.m2v"; then
  echo "dvd_copy.mpv differs from ffmpeg's stream copy"; rc=1
fi
req=$dir/out/dvd_requant.mpv
want=$(frames "$dir/in/fine.m2v")
got=$(frames "$req")
[ "${got:-0}" = "$want" ] || { echo "dvd_requant.mpv: $got frames, want $want"; rc=1; }
[ "$(stat -c %s "$req")" -lt "$(stat -c %s "$dir/in/fine.m2v")" ] || { echo "dvd_requant.mpv is not smaller"; rc=1; }
wide=$(probe "$dir/out/dvd_wide.mpv" v:0 codec_name,width)
[ "$wide" = "mpeg2video,720" ] || { echo "dvd_wide.mpv: video '$wide'"; rc=1; }

# AVI through the MPEG-2 encoder and our AVI multiplexer: the source's two
# seconds and frames, its audio as it came (PCM, or the program stream's
# AC-3), a silent decode.
avi() {  # file, audio codec
  local f=$dir/out/$1
  [ -s "$f" ] || { echo "$1: missing"; rc=1; return; }
  local format; format=$(ffprobe -v error -show_entries format=format_name -of csv=p=0 "$f")
  [ "$format" = avi ] || { echo "$1: format '$format'"; rc=1; }
  local video; video=$(probe "$f" v:0 codec_name)
  [ "$video" = mpeg2video ] || { echo "$1: video '$video'"; rc=1; }
  local audio; audio=$(probe "$f" a:0 codec_name)
  [ "$audio" = "$2" ] || { echo "$1: audio '$audio', want '$2'"; rc=1; }
  local n; n=$(frames "$f")
  near "${n:-0}" "$src" || { echo "$1: $n frames, the source has $src"; rc=1; }
  local d
  for s in v:0 a:0; do
    d=$(ffprobe -v error -select_streams $s -show_entries packet=pts_time,duration_time -of csv=p=0 "$f" |
      awk -F, '$1 != "N/A" { e = $1 + ($2 == "N/A" ? 0 : $2); if (e > m) m = e } END { print m + 0 }')
    awk -v d="$d" 'BEGIN { exit !(d > 1.9 && d < 2.1) }' || { echo "$1: $s lasts $d s, want 2 +- 0.1"; rc=1; }
  done
  local errors; errors=$(ffmpeg -nostdin -v error -i "$f" -f null - 2>&1 | head -3)
  [ -z "$errors" ] || { echo "$1: ffmpeg reports: $errors"; rc=1; }
}
avi avi_rgb.avi pcm_s16le
avi avi_pre.avi pcm_s16le
avi avi_mpeg2.avi ac3
exit $rc
