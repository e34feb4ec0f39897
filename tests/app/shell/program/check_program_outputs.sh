#!/usr/bin/env bash
# The program suite's results, judged by outside tools: each line of
# out/results.txt names a workflow row, what it should have written and the
# file (a Windows path). A format row's file is read by ffprobe (container,
# video codec, length near its source's) and a VCD or SVCD by vcdimager as
# well; a source row's (one of the list runs' sources converted) is read at
# its source's length within 0.2 s, with sound where the source had sound,
# and a DVD result authored by dvdauthor and read by lsdvd; a cut is read by
# ffprobe and its video packets compared with those of the same cut through
# Snipwise.dll; an image is read by isoinfo and udfinfo, and a burned one
# compared with the image it was burned from. A settings file a killed run
# left must be a whole document of its version (xmllint); a file a killed
# job left where its result would be is a fault, shown as ffprobe, isoinfo
# or lsdvd read it.
set -uo pipefail
dir=$1/program/out
results=$dir/results.txt
if [ ! -s "$results" ]; then
  echo "no workflow wrote a result (every row was skipped)"
  exit 0
fi
unix() { local p=${1#Z:}; printf '%s' "${p//\\//}"; }
probe() { ffprobe -v error "$@" 2>/dev/null | head -n 1; }
fail=0
bad() { echo "FAIL $*" >&2; fail=1; }
lists=$1/convert/list/in
lengths=$lists/durations.txt
source_length() { awk -v n="$1" '$1 == n { print $2 }' "$lengths"; }
# A result of the format named: container, video codec, length within the
# tolerance of the seconds given; a VCD or SVCD read by vcdimager as well.
judge() {  # row format seconds tolerance file
  local row=$1 format=$2 seconds=$3 tolerance=$4 file=$5 container codec duration want_c want_v brand work type
  [ -s "$file" ] || { bad "$row: no file $file"; return; }
  container=$(probe -show_entries format=format_name -of default=nw=1:nk=1 "$file")
  codec=$(probe -select_streams v:0 -show_entries stream=codec_name -of default=nw=1:nk=1 "$file")
  duration=$(probe -show_entries format=duration -of default=nw=1:nk=1 "$file")
  echo "$row: $format -> $container / $codec, $duration s ($file)"
  case $format in
    VCD) want_c=mpeg want_v=mpeg1video ;;
    SVCD|DVD) want_c=mpeg want_v=mpeg2video ;;
    AVI) want_c=avi want_v= ;;
    WMV) want_c=asf want_v= ;;
    REAL) want_c=rm want_v= ;;
    3GP|MP4) want_c=mov want_v= ;;
    *) bad "$row: unknown format $format"; return ;;
  esac
  [[ $container == *$want_c* ]] || bad "$row: container $container, not $want_c"
  if [ "$format" = 3GP ] || [ "$format" = MP4 ]; then
    # One container format; the brand tells a 3GP from an MP4.
    brand=$(probe -show_entries format_tags=major_brand -of default=nw=1:nk=1 "$file")
    if [ "$format" = 3GP ]; then [[ $brand == 3g* ]]; else [[ $brand != 3g* ]]; fi ||
      bad "$row: brand $brand for $format"
  fi
  [ -z "$want_v" ] || [ "$codec" = "$want_v" ] || bad "$row: video $codec, not $want_v"
  awk -v a="${duration:-0}" -v b="$seconds" -v t="$tolerance" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= t) }' ||
    bad "$row: lasts $duration s, not $seconds s"
  if [ "$format" = VCD ] || [ "$format" = SVCD ]; then
    work=$(mktemp -d)
    type=vcd2; [ "$format" = SVCD ] && type=svcd
    if (cd "$work" && vcdimager -t "$type" -c image.cue -b image.bin "$file" >log.txt 2>&1); then
      echo "$row: vcdimager took it as $type"
    else
      bad "$row: vcdimager refused it: $(tail -n 3 "$work/log.txt")"
    fi
    rm -rf "$work"
  fi
}
while read -r row kind rest; do
  rest=${rest%$'\r'}
  case $kind in
    format)  # format seconds file
      read -r format seconds file <<<"$rest"
      judge "$row" "$format" "$seconds" 0.5 "$(unix "$file")"
      ;;
    source)  # format source file: a source of the list runs converted
      read -r format source file <<<"$rest"
      file=$(unix "$file")
      seconds=$(source_length "$source")
      judge "$row" "$format" "$seconds" 0.2 "$file"
      [ -s "$file" ] || continue
      if [ -n "$(probe -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 "$lists/$source")" ] &&
         [ -z "$(probe -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 "$file")" ]; then
        bad "$row: $source has sound, the result has none"
      fi
      [ "$format" = DVD ] || continue
      work=$(mktemp -d)
      if VIDEO_FORMAT=PAL dvdauthor -o "$work/dvd" -t "$file" >"$work/log.txt" 2>&1 &&
         VIDEO_FORMAT=PAL dvdauthor -o "$work/dvd" -T >>"$work/log.txt" 2>&1; then
        title=$(lsdvd "$work/dvd" 2>/dev/null | sed -n 's/^Title: 01, Length: \([0-9:.]*\).*/\1/p' |
          awk -F: '{ print $1 * 3600 + $2 * 60 + $3 }')
        awk -v a="${title:-0}" -v b="$seconds" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= 0.2) }' ||
          bad "$row: lsdvd reads a title of ${title:-no} s, $source lasts $seconds s"
        echo "$row: lsdvd reads a title of $title s"
      else
        bad "$row: dvdauthor refused it: $(tail -n 2 "$work/log.txt")"
      fi
      rm -rf "$work"
      ;;
    cut)  # reference file
      read -r reference file <<<"$rest"
      reference=$(unix "$reference"); file=$(unix "$file")
      [ -s "$file" ] && [ -s "$reference" ] || { bad "$row: missing $file or $reference"; continue; }
      packets() { ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 "$1" | md5sum; }
      [ "$(packets "$file")" = "$(packets "$reference")" ] || bad "$row: the export's video packets differ from Snipwise.dll's cut"
      duration=$(probe -show_entries format=duration -of default=nw=1:nk=1 "$file")
      echo "$row: cut of $duration s, packets as Snipwise.dll's"
      ;;
    quiet)  # file: its one audio track is the quiet one of its source
      file=$(unix "$rest")
      tracks=$(ffprobe -v error -select_streams a -show_entries stream=index -of csv=p=0 "$file" | wc -l)
      [ "$tracks" = 1 ] || bad "$row: $tracks audio tracks, not the one chosen"
      peak=$(ffmpeg -nostdin -v info -i "$file" -map 0:a:0 -af volumedetect -f null - 2>&1 |
        sed -n 's/.*max_volume: \(-*[0-9.]*\) dB.*/\1/p')
      awk -v p="${peak:-0}" 'BEGIN { exit !(p < -30) }' || bad "$row: audio peaks at $peak dB: not the quiet track"
      echo "$row: one audio track, peaking at $peak dB (the chosen quiet one)"
      ;;
    udf)  # image
      file=$(unix "$rest")
      [ -s "$file" ] || { bad "$row: no image $file"; continue; }
      isoinfo -f -i "$file" 2>/dev/null | grep -qi '^/VIDEO_TS/VIDEO_TS.IFO' || bad "$row: isoinfo finds no VIDEO_TS.IFO in $file"
      udfinfo "$file" >/dev/null 2>&1 || bad "$row: udfinfo cannot read $file"
      lsdvd "$file" >/dev/null 2>&1 || bad "$row: lsdvd cannot read $file"
      echo "$row: isoinfo, udfinfo and lsdvd read $file"
      ;;
    burn)  # mastered burned
      read -r mastered burned <<<"$rest"
      mastered=$(unix "$mastered"); burned=$(unix "$burned")
      [ -s "$burned" ] || { bad "$row: the recorder received no $burned"; continue; }
      cmp -s "$mastered" "$burned" || bad "$row: the burned image differs from the mastered one"
      udfinfo "$burned" >/dev/null 2>&1 || bad "$row: udfinfo cannot read the burned $burned"
      echo "$row: the burned image equals the mastered one"
      ;;
    settings)  # file: a settings file a killed run left, whole or not at all
      file=$(unix "$rest")
      if xmllint --noout "$file" 2>/dev/null &&
         [ "$(xmllint --xpath 'string(/Morvantix/versionString)' "$file" 2>/dev/null)" = 2.0.1 ]; then
        echo "$row: the settings file is a whole document"
      else
        bad "$row: the settings file is not a whole document: $(xmllint --noout "$file" 2>&1 | head -n 2)"
      fi
      ;;
    left)  # file: what a killed job left where its result would be
      file=$(unix "$rest")
      case $file in
        *.iso) what=$(isoinfo -d -i "$file" 2>&1 | head -n 3) ;;
        *.IFO|*.BUP|*.VOB) what=$(lsdvd "$(dirname "$(dirname "$file")")" 2>&1 | head -n 3) ;;
        *) what=$(ffprobe -v error -show_entries format=format_name,duration -of compact "$file" 2>&1 | head -n 3) ;;
      esac
      bad "$row: a killed job left $file ($(stat -c %s "$file" 2>/dev/null) bytes): $what"
      ;;
    *) bad "$row: unknown kind $kind" ;;
  esac
done < "$results"
exit $fail
