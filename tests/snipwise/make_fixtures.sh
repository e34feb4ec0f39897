#!/usr/bin/env bash
# Makes the cut library's test streams with ffmpeg and writes what ffprobe
# reads in them, for the Wine-side tests to compare against.
#   <name>.streams   ffprobe -show_streams of the video stream (key=value)
#   <name>.packets   first and last PTS (90 kHz) of the video and audio PES
#                    packets, as "video_first=..." lines
#   <name>.frames    ffprobe -count_frames of the video stream
#   <name>.pictypes  how many I, P and B pictures the video stream holds
set -euo pipefail
out=${1:?fixture folder}
dir=$out/snipwise
mkdir -p "$dir"
cd "$dir"
stamp=.made-v5
[ -f "$stamp" ] && exit 0

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
video() { echo -f lavfi -i "testsrc=size=$1:rate=$2:duration=${3:-2}"; }
audio() { echo -f lavfi -i "sine=frequency=440:sample_rate=${1:-48000}:duration=${2:-2}"; }

# Elementary streams.
ff $(video 352x288 25) -c:v mpeg1video -b:v 1150k -f mpeg1video es1.m1v
ff $(video 720x576 25) -c:v mpeg2video -b:v 4000k -f mpeg2video es2.m2v
ff $(video 720x576 25) -c:v mpeg2video -b:v 4000k -aspect 16:9 -f mpeg2video es2_169.m2v
ff $(audio 48000) -c:a mp2 -b:a 224k -f mp2 audio.mp2

# Program streams, with B pictures as discs carry them.
ff $(video 352x288 25 3) $(audio 44100 3) -target pal-vcd -bf 2 vcd.mpg
ff $(video 480x480 30000/1001 3) $(audio 44100 3) -target ntsc-svcd -bf 2 svcd.mpg
ff $(video 720x576 25 3) $(audio 48000 3) -target pal-dvd -bf 2 -c:a mp2 -b:a 224k dvd_mp2.mpg
ff $(video 720x576 25 3) $(audio 48000 3) -target pal-dvd -bf 2 dvd_ac3.mpg
ff $(video 720x576 25 3) -c:v mpeg2video -b:v 4000k -f vob video_only.mpg
ff $(audio 48000 3) -c:a mp2 -b:a 224k -f vob audio_only.mpg
# Cut sources: open groups of pictures (12 pictures, 2 B pictures between
# references, none closed), 16 s, so that cuts start inside the file.
ff $(video 720x576 25 16) $(audio 48000 16) -target pal-dvd -g 12 -bf 2 -b:v 2500k -c:a mp2 -b:a 224k cut_dvd.mpg
ff $(video 720x576 25 8) $(audio 48000 8) -target pal-dvd -g 12 -bf 2 -b:v 2500k cut_dvd_ac3.mpg
ff $(video 352x288 25 8) $(audio 44100 8) -target pal-vcd -g 12 -bf 2 cut_vcd.mpg
# NTSC sources with AC-3 and with LPCM, and a PAL one with LPCM, for the
# clock checks of joined cuts.
ff $(video 720x480 30000/1001 10) $(audio 48000 10) -target ntsc-dvd -g 15 -bf 2 -b:v 2500k cut_ntsc_ac3.mpg
ff $(video 720x480 30000/1001 8) $(audio 48000 8) -target ntsc-dvd -g 15 -bf 2 -b:v 2500k -c:a pcm_s16be -ac 1 \
  cut_ntsc_lpcm.mpg
ff $(video 720x576 25 8) $(audio 48000 8) -target pal-dvd -g 12 -bf 2 -b:v 2500k -c:a pcm_s16be -ac 1 cut_dvd_lpcm.mpg
# A stream long enough for the time search's 8,000,000-byte jumps.
ff $(video 352x288 25 60) $(audio 48000 60) -c:v mpeg2video -b:v 3000k -minrate 3000k -maxrate 3000k -bufsize 1835k -g 12 -bf 2 \
  -c:a mp2 -b:a 192k -f vob long.mpg
# Junk before the first pack: 3,000 bytes that hold no start code.
head -c 3000 /dev/zero | tr '\0' '\125' > junk_vcd.mpg
cat vcd.mpg >> junk_vcd.mpg

for f in es1.m1v es2.m2v es2_169.m2v vcd.mpg svcd.mpg dvd_mp2.mpg dvd_ac3.mpg video_only.mpg; do
  ffprobe -v error -show_streams -select_streams v:0 -of default=noprint_wrappers=1 "$f" > "$f.streams"
  ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of default=noprint_wrappers=1:nokey=1 "$f" > "$f.frames"
done
# PES-level time stamps: no parser, no filled-in values, so every packet is
# one PES payload with its own PTS (or none).
for f in vcd.mpg svcd.mpg dvd_mp2.mpg dvd_ac3.mpg cut_dvd.mpg cut_dvd_ac3.mpg cut_vcd.mpg; do
  ffprobe -v error -fflags +noparse+nofillin -show_entries packet=codec_type,pts -of csv=p=0 "$f" |
    awk -F, '$2 != "N/A" && $2 != "" {
        if (!($1 in first)) first[$1] = $2; last[$1] = $2 }
      END { print "video_first=" first["video"]; print "video_last=" last["video"];
            print "audio_first=" first["audio"]; print "audio_last=" last["audio"] }' > "$f.packets"
done
for f in vcd.mpg dvd_ac3.mpg; do
  ffprobe -v error -select_streams v:0 -show_entries frame=pict_type -of csv=p=0 "$f" |
    awk -F, '$1 != "" { n[$1]++ } END { print "I=" n["I"] + 0; print "P=" n["P"] + 0; print "B=" n["B"] + 0 }' \
    > "$f.pictypes"
done
touch "$stamp"
