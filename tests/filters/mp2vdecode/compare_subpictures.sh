#!/usr/bin/env bash
# Sub-pictures through Wine's graph (File Source -> splitter, "Video" ->
# "Video", "Subtitle" -> "SubPicture" -> decoder -> raw sink, YV12), each
# title decoded with the "SubPicture" pin connected and unconnected and
# judged by check_subpictures.py:
# - spumux's DVD sub-pictures, inside spuunmux's rectangles;
# - the DVD library's encoding of a PGM of known codes beside ffmpeg-made
#   video in its multiplexer, exactly, each unit in two packets (the
#   second untimed), the window closed by a later unit that draws nothing;
# - CVD and SVCD units in private-stream-1 packets of their sub-stream ids,
#   placed in the middle of the lower half whatever their coded position.
# Usage: compare_subpictures.sh GRAPH.exe TITLE.exe
set -uo pipefail
graph=$1
title=$2
here=$(cd "$(dirname "$0")" && pwd)
dir=$MVX_FIXTURE_DIR/mp2vdecode_subpicture
failed=0
fail() {
  echo "$*"
  failed=1
}
decode() {  # stream, output name, options...
  local name=$1 out=$2
  shift 2
  "$MVX_EMULATOR" "$graph" "$dir/$name.mpg" "$dir/$out.yuv" --subtype YV12 --times "$dir/$out.times" "$@" \
    > "$dir/$out.log" 2>&1 || fail "$name: mp2vdecode_graph $* failed: $(tail -1 "$dir/$out.log")"
}
make_title() {  # name, kind, arguments...
  local name=$1
  shift
  "$MVX_EMULATOR" "$title" "$1" "$dir/video.m2v" "$dir/$name.mpg" "${@:2}" > "$dir/$name.make.log" 2>&1 ||
    fail "$name: subpicture_title $* failed: $(tail -1 "$dir/$name.make.log")"
}

# 90 kHz: the multiplexer's first video time is 20145.
make_title pgm pgm "$dir/known.pgm" 8F4C,0000 $((20145 + 72000)) $((20145 + 180000))
make_title cvd cvd $((20145 + 45000)) $((20145 + 180000))
make_title svcd svcd $((20145 + 45000)) $((20145 + 180000))
rm -rf "$dir/pgm.unmux" && mkdir "$dir/pgm.unmux"
VIDEO_FORMAT=PAL spuunmux -o "$dir/pgm.unmux/sub" "$dir/pgm.mpg" > "$dir/pgm.unmux.log" 2>&1 || fail "spuunmux cannot read pgm.mpg"

for name in spumux pgm cvd svcd; do
  decode "$name" "$name.drawn" --subpicture
  decode "$name" "$name.clean"
  case $name in
  spumux) kind=dvd extra=$dir/unmux/sub.xml ;;
  pgm) kind=pgm extra=$dir/pgm.unmux/sub.xml,$dir/known.pgm ;;
  *) kind=$name extra= ;;
  esac
  python3 "$here/check_subpictures.py" "$kind" "$dir/$name.mpg" "$dir/$name.drawn.yuv" "$dir/$name.drawn.times" \
    "$dir/$name.clean.yuv" "$dir/$name.clean.times" $extra || failed=1
done
exit $failed
