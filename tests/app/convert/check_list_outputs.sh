#!/usr/bin/env bash
# check_list_outputs.sh DIR: the results the whole-list runs listed in
# DIR/out/list_<row>.txt ("<medium> <Windows path>" lines, and "authored
# <folder>" for the DVD row), judged on the host: VCD parts grouped by
# medium into one vcdimager image each, read back by vcd-info, the media
# consecutive from 0 and the parts 63 s (+-1 s) together; SVCD as MPEG-2
# program streams; AVI, MP4, 3GP and WMV by ffprobe with video
# and sound of the sources' lengths (+-0.5 s), MP4 and 3GP video with frames
# at the preset's size; RealVideo as rm with rv20 and ac3
# (+-0.5 s); the damaged row's two good tracks; the cancelled rows' first
# track only; the authored DVD as three titles of the sources' lengths
# (+-1 s) and the title that plays them all by lsdvd -x; the kinds of
# source users have (see the end).
set -u
dir=$1
rc=0
fail() { echo "$*"; rc=1; }
unix() { winepath -u "$1" 2>/dev/null || echo "$1" | sed 's|^[Zz]:||; s|\\|/|g'; }
probe() { ffprobe -v error -select_streams "$2" -show_entries "stream=$3" -of csv=p=0 "$1" | head -1 | tr -d '\n' | sed 's/,*$//'; }
length() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1" | tr -d '\n'; }
near() { awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { x = a - b; exit !(x <= d && x >= -d) }'; }
source_length() { awk -v n="$1" '$1 == n { print $2 }' "$dir/in/durations.txt"; }
sum() { awk '{ s += $1 } END { print s + 0 }'; }

list() { [ -f "$dir/out/list_$1.txt" ] && tr -d '\r' < "$dir/out/list_$1.txt" | grep -v '^authored ' || true; }
files() { list "$1" | cut -d' ' -f2- | while read -r p; do unix "$p"; done; }
count() { list "$1" | grep -c . || true; }

# MPEG rows: every result a program stream of the format's video; the total length.
mpeg() {  # row, video codec, expected seconds
  local f total=0 n=0
  while read -r f; do
    [ -s "$f" ] || { fail "$1: $f missing"; continue; }
    case "$(ffprobe -v error -show_entries format=format_name -of csv=p=0 "$f")" in *mpeg*) ;; *) fail "$1: $f not MPEG" ;; esac
    [ "$(probe "$f" v:0 codec_name)" = "$2" ] || fail "$1: $f video $(probe "$f" v:0 codec_name)"
    [ -n "$(probe "$f" a:0 codec_name)" ] || fail "$1: $f without sound"
    total=$(awk -v a="$total" -v b="$(length "$f")" 'BEGIN { print a + b }'); n=$((n + 1))
  done < <(files "$1")
  [ "$n" -gt 0 ] || { fail "$1: no results"; return; }
  near "$total" "$3" 1 || fail "$1: $total s in $n parts, $3 s expected"
}

# VCD: one image per medium, the media 0, 1, ... in order.
mpeg vcd mpeg1video "$(echo "$(source_length movie.avi) $(source_length long.mpg) $(source_length longtitle)" | tr ' ' '\n' | sum)"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
media=$(list vcd | cut -d' ' -f1 | uniq)
[ "$(echo "$media" | tr '\n' ' ')" = "0 1 " ] || fail "vcd: media '$(echo "$media" | tr '\n' ' ')', 0 and 1 expected"
for m in $media; do
  mapfile -t parts < <(list vcd | awk -v m="$m" '$1 == m { $1 = ""; sub(/^ /, ""); print }' | while read -r p; do unix "$p"; done)
  if ! vcdimager -t vcd2 -c "$work/medium$m.cue" -b "$work/medium$m.bin" "${parts[@]}" > "$work/vcdimager$m.log" 2>&1; then
    fail "vcd: vcdimager refused medium $m: $(tail -3 "$work/vcdimager$m.log")"; continue
  fi
  vcd-info --no-banner --bin-file "$work/medium$m.bin" > "$work/info$m.txt" 2>&1 || fail "vcd: vcd-info cannot read medium $m"
  grep -q "VCD 2.0 detected" "$work/info$m.txt" || fail "vcd: medium $m is no Video CD: $(head -3 "$work/info$m.txt")"
  sequences=$(grep -c 'AVSEQ[0-9]*\.DAT' "$work/info$m.txt" || true)
  [ "$sequences" = "${#parts[@]}" ] || fail "vcd: vcd-info reads $sequences sequences of medium $m, ${#parts[@]} parts"
done

mpeg svcd mpeg2video "$(echo "$(source_length movie.avi) $(source_length program.mpg)" | tr ' ' '\n' | sum)"
mpeg damaged mpeg1video "$(echo "$(source_length movie.avi) $(source_length program.mpg)" | tr ' ' '\n' | sum)"
[ "$(count damaged)" = 2 ] || fail "damaged: $(count damaged) results, 2 expected"
mpeg cancel mpeg2video "$(source_length movie.avi)"
mpeg cancel_2pass mpeg2video "$(source_length movie.avi)"

# Other formats: one file a track, of its source's length.
other() {  # row, format name part, video codec ("" any), audio codec ("" any), sources...
  local row=$1 format=$2 video=$3 audio=$4; shift 4
  mapfile -t got < <(files "$row")
  [ "${#got[@]}" = "$#" ] || { fail "$row: ${#got[@]} results, $# expected"; return; }
  local i=0 s
  for s in "$@"; do
    local f=${got[$i]}; i=$((i + 1))
    [ -s "$f" ] || { fail "$row: $f missing"; continue; }
    case "$(ffprobe -v error -show_entries format=format_name -of csv=p=0 "$f")" in *"$format"*) ;; *) fail "$row: $f not $format" ;; esac
    local v; v=$(probe "$f" v:0 codec_name); local a; a=$(probe "$f" a:0 codec_name)
    [ -n "$v" ] && { [ -z "$video" ] || [ "$v" = "$video" ]; } || fail "$row: $f video '$v'"
    [ -n "$a" ] && { [ -z "$audio" ] || [ "$a" = "$audio" ]; } || fail "$row: $f audio '$a'"
    near "$(length "$f")" "$(source_length "$s")" 0.5 || fail "$row: $f lasts $(length "$f") s, $s $(source_length "$s") s"
  done
}
other avi avi "" "" movie.avi program.mpg
other mp4 mp4 "" "" movie.avi program.mpg title
other 3gp 3gp "" "" movie.avi program.mpg
# MP4 and 3GP: a video track whose header is right can still hold no frame.
pictures() {  # row, width, height
  local f
  while read -r f; do
    [ -s "$f" ] || continue
    local got; got=$(ffprobe -v error -count_frames -select_streams v:0 \
      -show_entries stream=width,height,nb_read_frames -of csv=p=0 "$f" | head -1 | tr -d '\n')
    local w h n; IFS=, read -r w h n <<< "$got"
    [ "$w" = "$2" ] && [ "$h" = "$3" ] || fail "$1: $f video ${w:-?}x${h:-?}, $2x$3 expected"
    [ "${n:-0}" -gt 0 ] 2>/dev/null || fail "$1: $f video track without frames"
  done < <(files "$1")
}
pictures mp4 320 240
pictures 3gp 128 96
other wmv asf wmv2 wmav2 movie.avi program.mpg
other real rm rv20 ac3 movie.avi program.mpg

# DVD: the results authored into one VIDEO_TS, three titles of the sources' lengths.
dvd=$(tr -d '\r' < "$dir/out/list_dvd.txt" 2>/dev/null | awk '$1 == "authored" { $1 = ""; sub(/^ /, ""); print }')
if [ -z "$dvd" ]; then
  fail "dvd: not authored"
else
  folder=$(unix "$dvd")
  mapfile -t lengths < <(lsdvd -x "$folder" 2>/dev/null | sed -n 's/^Title: [0-9]*, Length: \([0-9:.]*\).*/\1/p' |
    awk -F: '{ print $1 * 3600 + $2 * 60 + $3 }')
  # The authoring adds a last title that plays them all.
  [ "${#lengths[@]}" = 4 ] || fail "dvd: lsdvd -x lists ${#lengths[@]} titles in $folder, 3 and the whole expected"
  i=0; all=0
  for s in movie.avi program.mpg title; do
    near "${lengths[$i]:-0}" "$(source_length "$s")" 1 || fail "dvd: title $((i + 1)) lasts ${lengths[$i]:-?} s, $s $(source_length "$s") s"
    all=$(awk -v a="$all" -v b="$(source_length "$s")" 'BEGIN { print a + b }')
    i=$((i + 1))
  done
  near "${lengths[3]:-0}" "$all" 1 || fail "dvd: the whole lasts ${lengths[3]:-?} s, $all s expected"
fi
# The kinds of source, each a row of its own to DVD and to MP4: the result
# of its source's length (+-0.2 s), with sound where the source had sound;
# the DVD result authored by dvdauthor and its title read by lsdvd at that
# length.
kind() {  # row, source, format name part
  local row=$1 s=$2 format=$3 f
  f=$(files "$row" | head -1)
  [ -s "$f" ] || { fail "$row: no result"; return; }
  case "$(ffprobe -v error -show_entries format=format_name -of csv=p=0 "$f")" in *"$format"*) ;; *) fail "$row: $f not $format" ;; esac
  [ -n "$(probe "$f" v:0 codec_name)" ] || fail "$row: $f without video"
  if [ -n "$(probe "$dir/in/$s" a:0 codec_name)" ]; then
    [ -n "$(probe "$f" a:0 codec_name)" ] || fail "$row: $f without sound"
  fi
  near "$(length "$f")" "$(source_length "$s")" 0.2 || fail "$row: $f lasts $(length "$f") s, $s $(source_length "$s") s"
  [ "$format" = mpeg ] || return
  local vts="$work/$row"
  if VIDEO_FORMAT=PAL dvdauthor -o "$vts" -t "$f" > "$work/dvdauthor.log" 2>&1 &&
     VIDEO_FORMAT=PAL dvdauthor -o "$vts" -T >> "$work/dvdauthor.log" 2>&1; then
    local t; t=$(lsdvd "$vts" 2>/dev/null | sed -n 's/^Title: 01, Length: \([0-9:.]*\).*/\1/p' | awk -F: '{ print $1 * 3600 + $2 * 60 + $3 }')
    near "${t:-0}" "$(source_length "$s")" 0.2 || fail "$row: lsdvd reads a title of ${t:-no} s, $s $(source_length "$s") s"
  else
    fail "$row: dvdauthor refused $f: $(tail -2 "$work/dvdauthor.log")"
  fi
}
for pair in default:default.mpg vcd:vcd.mpg ts:dvb.ts vob:clip.vob avi:xvid.avi wmv:clip.wmv m2v:clip.m2v \
  phone:phone.mp4 mov:clip.mov 3gp:clip.3gp; do
  kind "dvd_${pair%%:*}" "${pair#*:}" mpeg
  kind "mp4_${pair%%:*}" "${pair#*:}" mp4
done

[ "$rc" = 0 ] && echo "list outputs ok"
exit $rc
