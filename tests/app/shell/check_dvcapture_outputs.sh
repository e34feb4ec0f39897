#!/usr/bin/env bash
# The DV recording of about 3 s: a dvvideo 720x576 stream and a separate
# PCM stream (type-2 DV AVI) for ffprobe and mediainfo, decoding silently.
# The argument names the recording in the fixtures (default dvcapture.avi).
set -euo pipefail
file=$MVX_FIXTURE_DIR/timeline/out/${1:-dvcapture.avi}
fail() { echo "$*" >&2; exit 1; }
[ -s "$file" ] || fail "no recording at $file"
video=$(ffprobe -v error -select_streams v -show_entries stream=codec_name,width,height -of csv=p=0 "$file")
[ "$video" = "dvvideo,720,576" ] || fail "video stream: $video"
# The audio's length from its sample count (an AVI audio stream states none).
audio=$(ffprobe -v error -select_streams a -show_entries stream=codec_name,sample_rate,nb_frames -of csv=p=0 "$file")
case $audio in pcm_s16le,*) ;; *) fail "audio stream: $audio" ;; esac
IFS=, read -r _ rate samples <<<"$audio"
awk -v n="$samples" -v r="$rate" 'BEGIN { d = n / r; exit !(d > 2.5 && d < 4.0) }' || fail "audio of $samples samples at $rate"
ms=$(mediainfo --Inform='Audio;%Duration%' "$file")
[ "${ms%%.*}" -gt 2500 ] && [ "${ms%%.*}" -lt 4000 ] || fail "mediainfo: audio lasts $ms ms"
[ "$(mediainfo --Inform='Video;%Format%' "$file")" = DV ] || fail "mediainfo: no DV video"
[ "$(mediainfo --Inform='Audio;%Format%' "$file")" = PCM ] || fail "mediainfo: no PCM audio"
errors=$(ffmpeg -nostdin -v error -i "$file" -f null - 2>&1)
[ -z "$errors" ] || fail "the recording decodes with messages: $errors"
