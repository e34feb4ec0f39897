#!/usr/bin/env bash
# Inputs of the audio decoder tests, made by the host's ffmpeg into
# $1/audiodecode: MPEG audio layers II and III and AC-3 (stereo and 5.1)
# streams of a sine,
# each with ffmpeg's own 16-bit decode beside it. The MP3 has no Xing/LAME
# header, so ffmpeg's reference keeps the decoder's whole output.
set -euo pipefail
dir=$1/audiodecode
stamp="$dir/.complete"
sum=$(sha1sum "$0" | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$sum" ]; then exit 0; fi
rm -rf "$dir"; mkdir -p "$dir"
cd "$dir"
ff() { ffmpeg -nostdin -v error -y "$@"; }
sine() { echo "sine=frequency=$1:duration=3:sample_rate=$2"; }
ff -f lavfi -i "$(sine 440 48000)" -ac 2 -c:a mp2 -b:a 192k -f mp2 tone.mp2
ff -f lavfi -i "$(sine 523 44100)" -ac 2 -c:a libmp3lame -b:a 128k -write_xing 0 -id3v2_version 0 -f mp3 tone.mp3 2>/dev/null ||
  ff -f lavfi -i "$(sine 523 44100)" -ac 2 -c:a mp3 -b:a 128k -write_xing 0 -id3v2_version 0 -f mp3 tone.mp3
ff -f lavfi -i "$(sine 660 48000)" -ac 2 -c:a ac3 -b:a 192k -f ac3 tone.ac3
ff -f lavfi -i "$(sine 330 48000)" -ac 6 -c:a ac3 -b:a 448k -f ac3 tone51.ac3
for f in tone.mp2 tone.mp3 tone.ac3 tone51.ac3; do
  ff -i "$f" -f s16le -c:a pcm_s16le "$f.s16le"
done
echo "$sum" > "$stamp"
