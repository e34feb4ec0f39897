#!/usr/bin/env bash
# The program suite's results, judged by outside tools: each line of
# out/results.txt names a workflow row, what it should have written and the
# file (a Windows path). A format row's file is read by ffprobe (container,
# video codec, length near its source's) and a VCD or SVCD by vcdimager as
# well; a source row's (one of the list runs' sources converted) is read at
# its source's length within 0.2 s, with sound where the source had sound,
# and a DVD result authored by dvdauthor and read by lsdvd; a cut is read by
# ffprobe and its video packets compared with those of the same cut through
# Snipwise.dll; an image is read by isoinfo and udfinfo, a DVD image's
# chapters by lsdvd and its menu played through by libdvdnav, and a burned
# image compared with the image it was burned from. A settings file a killed
# run left must be a whole document of its version (xmllint); a file a
# killed job left where its result would be is a fault, shown as ffprobe,
# isoinfo or lsdvd read it.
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
    AVI) want_c=avi want_v=mpeg4 ;;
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
  if [ "$format" = AVI ] || [ "$format" = REAL ]; then
    [ -n "$(probe -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 "$file")" ] || bad "$row: no sound"
  fi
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
    chapters)  # image movie seconds typed...: the image's title of that length (made from the movie) starts a
      # chapter at each typed time, or, since a DVD chapter begins with a picture group, at the first group of
      # the movie that starts at or after it: within a frame of that group's start as ffprobe reads the movie
      read -r file movie seconds typed <<<"$rest"
      file=$(unix "$file"); movie=$(unix "$movie")
      groups=$(ffprobe -v error -select_streams v:0 -show_entries packet=pts_time,flags -of csv=p=0 "$movie" |
        awk -F, '$2 ~ /^K/ { if (n++) print min; have = 0 }
                 $1 != "N/A" && (!have || $1 + 0 < min) { min = $1 + 0; have = 1 }
                 END { if (n) print min }' | sort -g | awk 'NR == 1 { first = $1 } { printf "%.3f ", $1 - first }')
      want=$(awk -v typed="$typed" -v groups="$groups" 'BEGIN {
        n = split(typed, t, " "); m = split(groups, g, " ")
        for (i = 1; i <= n; ++i) for (j = 1; j <= m; ++j) if (g[j] >= t[i] - 0.02) { printf "%.3f ", g[j]; break } }')
      got=$(lsdvd -c "$file" 2>/dev/null | awk -v want="$seconds" '
        function secs(text, t) { split(text, t, ":"); return t[1] * 3600 + t[2] * 60 + t[3] }
        /^Title: / { length_ = secs($4); on = length_ - want < 0.5 && want - length_ < 0.5; at = 0; next }
        on && /Chapter: / { printf "%.3f ", at; at += secs($4) }')
      echo "$row: the title of $seconds s has chapters at ${got:-none}(typed $typed, picture groups from $want)"
      awk -v got="$got" -v want="$want" 'BEGIN {
        n = split(got, g, " "); m = split(want, w, " "); if (n != m || n == 0) exit 1
        for (i = 1; i <= n; ++i) { d = g[i] - w[i]; if (d < 0) d = -d; if (d > 0.04) exit 1 } }' ||
        bad "$row: lsdvd reads chapters at ${got:-none}, not at ${want:-no picture group}"
      ;;
    menu)  # image titles: libdvdnav plays the image from its first play, each button's title in turn
      read -r file count <<<"$rest"
      file=$(unix "$file")
      want=menu
      for n in $(seq 1 "$count"); do want="$want title $n menu"; done
      want="$want stop"
      got=$("$1/program/in/mvx_dvdplay" --buttons "$file" 2>/dev/null |
        grep -E '^(menu|title [0-9]+|stop|loop|error)$' | tr '\n' ' ' | sed 's/ $//') || true
      [ "$got" = "$want" ] || bad "$row: libdvdnav plays $file as: $got"
      echo "$row: libdvdnav plays $file as: $got"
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
