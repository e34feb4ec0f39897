#!/usr/bin/env bash
# Media of the program suite: short PAL program streams with sound for the
# format runs, one of 10 s that the track editor puts chapters in, two
# longer ones (a cut's source, a list that is cancelled on
# its way: long enough that its first track is still running), and
# an uncompressed AVI for the player, the host's libdvdnav play-through
# of the disc images, and the folder the suite's results and
# screenshots go to.
set -euo pipefail
out=$1/program
mkdir -p "$out/in" "$out/out" "$1/../screens/program"
rm -rf "$out"/out/* "$1"/../screens/program/*
ff() { ffmpeg -nostdin -v error -y "$@"; }
mpg() {  # name, seconds, tone
  [ -s "$out/in/$1" ] || ff -f lavfi -i "testsrc=size=720x576:rate=25" -f lavfi -i "sine=frequency=$3:sample_rate=48000" \
    -t "$2" -target pal-dvd -b:v 2000k "$out/in/$1"
}
mpg clip.mpg 2 440
mpg second.mpg 3 550
mpg chapters.mpg 10 770
mpg long1.mpg 40 330
mpg long2.mpg 40 660
# The player's clip: uncompressed AVI, which Wine's own filters play.
[ -s "$out/in/player.avi" ] || ff -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 \
  -t 10 -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le "$out/in/player.avi"
# A DVD folder of two titles, the second with two audio tracks (a loud
# tone and a quiet one, which tells the chosen track), which the image rows
# master and the title row reads.
if [ ! -s "$out/in/two_tracks.mpg" ]; then
  rm -rf "$out/in/dvd"
  ff -f lavfi -i "testsrc=size=720x576:rate=25" -f lavfi -i "sine=frequency=440:sample_rate=48000" \
    -f lavfi -i "sine=frequency=880:sample_rate=48000" -filter:a:1 volume=0.02 -map 0 -map 1 -map 2 -t 4 \
    -target pal-dvd -b:v 2000k "$out/in/two_tracks.mpg"
  cat >"$out/in/dvd.xml" <<XML
<dvdauthor dest="$out/in/dvd">
  <vmgm />
  <titleset>
    <titles>
      <pgc><vob file="$out/in/clip.mpg" /></pgc>
    </titles>
  </titleset>
  <titleset>
    <titles>
      <audio lang="en" /><audio lang="de" />
      <pgc><vob file="$out/in/two_tracks.mpg" /></pgc>
    </titles>
  </titleset>
</dvdauthor>
XML
  VIDEO_FORMAT=PAL dvdauthor -x "$out/in/dvd.xml" >/dev/null 2>&1
fi
# The disc images played through their menus, as a player started at the
# disc's first play runs them.
gcc -std=c99 -O2 -Wall -Wextra -o "$out/in/mvx_dvdplay" "$(dirname "$0")/../../mpegdvd/tools/mvx_dvdplay.c" -ldvdnav -ldvdread
# A DVD folder long enough that mastering its image takes a while: the
# killed image row stops it on its way.
if [ ! -s "$out/in/longdvd/VIDEO_TS/VIDEO_TS.IFO" ]; then
  rm -rf "$out/in/longdvd"
  ff -f lavfi -i "testsrc=size=720x576:rate=25" -f lavfi -i "sine=frequency=440:sample_rate=48000" \
    -vf noise=alls=30:allf=t -t 120 -target pal-dvd -b:v 8000k "$out/in/longdvd.mpg"
  VIDEO_FORMAT=PAL dvdauthor -o "$out/in/longdvd" -t "$out/in/longdvd.mpg" >/dev/null 2>&1
  VIDEO_FORMAT=PAL dvdauthor -o "$out/in/longdvd" -T >/dev/null 2>&1
  rm -f "$out/in/longdvd.mpg"
fi
