#!/usr/bin/env bash
# check_run_outputs.sh DIR: the results the profile's run tests listed in
# DIR/out/results_<case>.txt ("<case> <Windows path>" lines), judged on the
# host: the MPEG parts as program streams with their format's video and
# MPEG (or copied AC-3) audio, 2 s (+-0.5 s) together; MP4 with video and sound;
# WMV with the preset's codecs, size, rates and the source's length;
# RealMedia with rv20 and ac3 of the source's length (+-0.5 s); every part
# of the DVD split and the shrunk DVD read by lsdvd with one title.
set -u
dir=$1
rc=0
unix() { winepath -u "$1" 2>/dev/null || echo "$1" | sed 's|^[Zz]:||; s|\\|/|g'; }
probe() { ffprobe -v error -select_streams "$2" -show_entries "stream=$3" -of csv=p=0 "$1" | head -1 | tr -d '\n' | sed 's/,*$//'; }
length() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1" | tr -d '\n'; }
near() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; exit !(d <= 0.5 && d >= -0.5) }'; }

files() { [ -f "$dir/out/results_$1.txt" ] && cut -d' ' -f2- "$dir/out/results_$1.txt" | tr -d '\r' | while read -r p; do unix "$p"; done; }

mpeg() {  # case, format name, video codec, audio codec
  local total=0 n=0 f
  while read -r f; do
    [ -s "$f" ] || { echo "$1: $f missing"; rc=1; continue; }
    local format; format=$(ffprobe -v error -show_entries format=format_name -of csv=p=0 "$f")
    case "$format" in *"$2"*) ;; *) echo "$1: $f is '$format'"; rc=1 ;; esac
    [ "$(probe "$f" v:0 codec_name)" = "$3" ] || { echo "$1: $f video $(probe "$f" v:0 codec_name)"; rc=1; }
    case " ${4} " in *" $(probe "$f" a:0 codec_name) "*) ;; *) echo "$1: $f audio $(probe "$f" a:0 codec_name)"; rc=1 ;; esac
    total=$(awk -v a="$total" -v b="$(length "$f")" 'BEGIN { print a + b }'); n=$((n + 1))
  done < <(files "$1")
  [ "$n" -gt 0 ] || { echo "$1: no results"; rc=1; return; }
  near "$total" 2 || { echo "$1: $total s in $n parts"; rc=1; }
}
mpeg vcd_avi mpeg mpeg1video mp2
mpeg svcd_ps mpeg mpeg2video mp2
mpeg dvd_avi mpeg mpeg2video mp2
mpeg dvd_ps mpeg mpeg2video "mp2 ac3"
# The VCD of finely detailed pictures: the disc's formats, multiplexed
# without an under-run, and vcdimager takes it.
vcd_detail=$(files vcd_detail | head -1)
if [ -n "$vcd_detail" ] && [ -s "$vcd_detail" ]; then
  [ "$(probe "$vcd_detail" v:0 codec_name,width,height,r_frame_rate)" = "mpeg1video,352,288,25/1" ] ||
    { echo "vcd_detail: video $(probe "$vcd_detail" v:0 codec_name,width,height,r_frame_rate)"; rc=1; }
  [ "$(probe "$vcd_detail" a:0 codec_name,sample_rate,bit_rate)" = "mp2,44100,224000" ] ||
    { echo "vcd_detail: audio $(probe "$vcd_detail" a:0 codec_name,sample_rate,bit_rate)"; rc=1; }
  near "$(length "$vcd_detail")" 3 || { echo "vcd_detail: lasts $(length "$vcd_detail") s"; rc=1; }
  work=$(mktemp -d)
  (cd "$work" && vcdimager -t vcd2 -c detail.cue -b detail.bin "$vcd_detail" > vcdimager.log 2>&1) ||
    { echo "vcd_detail: vcdimager refuses it: $(tail -3 "$work/vcdimager.log")"; rc=1; }
  rm -rf "$work"
else echo "vcd_detail: no result"; rc=1; fi
for c in mp4_avi; do
  f=$(files $c | head -1)
  if [ -z "$f" ] || [ ! -s "$f" ]; then echo "$c: missing"; rc=1; continue; fi
  [ -n "$(probe "$f" v:0 codec_name)" ] && [ -n "$(probe "$f" a:0 codec_name)" ] || { echo "$c: streams missing"; rc=1; }
done

# WMV ("WMV DSL 512") from the noisy AVI: asf with wmv2 at the preset's
# 360x288 and 25 fps, wmav2 at 44.1 kHz stereo, both bit rates within 20 %
# (from the packets), and the source's length within 0.1 s.
rate() {  # file stream: bits per second of its packets over the file's length
  local t; t=$(length "$1")
  ffprobe -v error -select_streams "$2" -show_entries packet=size -of csv=p=0 "$1" |
    awk -v t="$t" '{ b += $1 } END { if (t > 0) printf "%d", b * 8 / t; else print 0 }'
}
within() { awk -v a="$1" -v b="$2" -v r="$3" 'BEGIN { exit !(a >= b * (1 - r) && a <= b * (1 + r)) }'; }
n=0
while read -r f; do
  n=$((n + 1))
  [ -s "$f" ] || { echo "wmv: $f missing"; rc=1; continue; }
  [ "$(ffprobe -v error -show_entries format=format_name -of csv=p=0 "$f")" = asf ] || { echo "wmv: $f not asf"; rc=1; }
  [ "$(probe "$f" v:0 codec_name,width,height,avg_frame_rate)" = "wmv2,360,288,25/1" ] ||
    { echo "wmv: $f video $(probe "$f" v:0 codec_name,width,height,avg_frame_rate)"; rc=1; }
  [ "$(probe "$f" a:0 codec_name,sample_rate,channels)" = "wmav2,44100,2" ] ||
    { echo "wmv: $f audio $(probe "$f" a:0 codec_name,sample_rate,channels)"; rc=1; }
  within "$(rate "$f" v:0)" 422400 0.2 || { echo "wmv: $f video at $(rate "$f" v:0) bit/s"; rc=1; }
  within "$(rate "$f" a:0)" 64024 0.2 || { echo "wmv: $f audio at $(rate "$f" a:0) bit/s"; rc=1; }
  src=$(length "$dir/in/noisy.avi")
  awk -v a="$(length "$f")" -v b="$src" 'BEGIN { d = a - b; exit !(d <= 0.1 && d >= -0.1) }' ||
    { echo "wmv: $f lasts $(length "$f") s, the source $src s"; rc=1; }
done < <(files wmv_avi)
[ "$n" -gt 0 ] || { echo "wmv: no results"; rc=1; }

while read -r f; do
  [ -s "$f" ] || { echo "real: $f missing"; rc=1; continue; }
  [ "$(ffprobe -v error -show_entries format=format_name -of csv=p=0 "$f")" = rm ] || { echo "real: $f not rm"; rc=1; }
  [ "$(probe "$f" v:0 codec_name)" = rv20 ] || { echo "real: $f video $(probe "$f" v:0 codec_name)"; rc=1; }
  [ "$(probe "$f" a:0 codec_name)" = ac3 ] || { echo "real: $f audio $(probe "$f" a:0 codec_name)"; rc=1; }
  near "$(length "$f")" 2 || { echo "real: $f lasts $(length "$f") s"; rc=1; }
done < <(files real)

for c in split shrink; do
  n=0
  while read -r f; do
    n=$((n + 1))
    titles=$(lsdvd "$f/" 2>/dev/null | grep -c '^Title:')
    [ "$titles" = 1 ] || { echo "$c: lsdvd finds $titles titles in $f"; rc=1; }
  done < <(files $c)
  [ "$n" -gt 0 ] || { echo "$c: no results"; rc=1; }
done
[ "$rc" = 0 ] && echo "run outputs ok"
exit $rc
