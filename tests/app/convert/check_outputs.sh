#!/usr/bin/env bash
# Host check of the multiplexer front end's outputs in $1/out (parts.txt
# names each output's parts): every stream's duration equals its input's
# (frames decoded, within 40 ms); vcdimager makes VCD and SVCD images that
# vcd-info reads; dvdauthor and lsdvd take the DVD stream; the parts of the
# split DVD stream keep within their limits and fall short of them by less
# than a GOP and a few sectors, and each starts with a pack, a system header and a sequence header and
# decodes without error; sync offsets of +-100 ms move the audio by 0.100 s
# in every part.
set -euo pipefail
dir=$(cd "$1" && pwd)
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail=0
say() { echo "FAIL $*"; fail=1; }
frames() { ffprobe -v error -count_frames -select_streams "$2" -show_entries stream=nb_read_frames -of csv=p=0 "$1" | tr -d ', \n'; }
parts() { awk -v n="$1" '$1 == n { for (i = 2; i <= NF; ++i) print $i }' "$dir/out/parts.txt"; }

# output | video input | audio input | seconds per video frame | seconds per audio frame
while read -r out vin ain vsec asec; do
  [ -s "$dir/out/$out" ] || { say "$out missing"; continue; }
  for s in "v $vin $vsec" "a $ain $asec"; do
    set -- $s
    got=$(frames "$dir/out/$out" "$1:0"); want=$(frames "$dir/in/$2" "$1:0")
    d=$(echo "($got - $want) * $3" | bc -l | tr -d -)
    [ "$(echo "$d <= 0.040" | bc -l)" = 1 ] || say "$out: $1 lasts ${got} frames, its input ${want}"
  done
done <<'TABLE'
fmt8_mp2.mpg dvd.m2v dvd.mp2 0.04 0.024
fmt8_ac3.mpg dvd.m2v dvd.ac3 0.04 0.032
fmt5.mpg svcd.m2v vcd.mp2 0.04 0.0261224
fmt2.mpg vcd.m1v vcd.mp2 0.04 0.0261224
fmt0.mpg vcd.m1v vcd.mp2 0.04 0.0261224
fmt3.mpg dvd.m2v dvd.mp2 0.04 0.024
TABLE

for t in "vcd2 fmt2.mpg" "svcd fmt5.mpg"; do
  set -- $t
  ( cd "$tmp" && vcdimager -t "$1" -c "$1.cue" -b "$1.bin" "$dir/out/$2" >"$1.log" 2>&1 ) ||
    { say "vcdimager -t $1 refuses $2: $(tail -3 "$tmp/$1.log")"; continue; }
  vcd-info --no-banner -c "$tmp/$1.cue" >"$tmp/$1.info" 2>&1 || say "vcd-info cannot read the $1 image of $2"
done

if VIDEO_FORMAT=PAL dvdauthor -o "$tmp/dvd" -t "$dir/out/fmt8_mp2.mpg" >"$tmp/author.log" 2>&1 &&
   VIDEO_FORMAT=PAL dvdauthor -o "$tmp/dvd" -T >>"$tmp/author.log" 2>&1; then
  lsdvd -x "$tmp/dvd" >"$tmp/lsdvd.txt" 2>&1 || say "lsdvd refuses the authored DVD"
  grep -q '^Title: 01, Length: 00:00:0[567]' "$tmp/lsdvd.txt" || say "lsdvd reads no 6 s title: $(head -5 "$tmp/lsdvd.txt")"
else
  say "dvdauthor refuses fmt8_mp2.mpg: $(tail -3 "$tmp/author.log")"
fi

# The split DVD stream: limits of 1000, 2000, 3000 KiB, then the first again.
mapfile -t split < <(parts out.mpg)
[ "${#split[@]}" -ge 5 ] || say "the 20 MB stream gave ${#split[@]} parts"
[ "${split[1]:-}" = out.mpg.2.mpg ] || say "second part is named '${split[1]:-}'"
ls "$dir/out" | grep -E '^out\.mpg(\.[0-9]+\.mpg)?$' | sort > "$tmp/files"
printf '%s\n' "${split[@]}" | sort > "$tmp/names"
cmp -s "$tmp/files" "$tmp/names" || say "returned names are not the files: $(diff "$tmp/files" "$tmp/names" | head -3)"
gop=$(python3 - "$dir/in/split.m2v" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read()
starts = [i for i in range(len(d) - 3) if d[i:i+4] == b'\x00\x00\x01\xb8']
print(max(b - a for a, b in zip(starts, starts[1:])))
PY
)
limits=(1000 2000 3000)
for i in "${!split[@]}"; do
  f="$dir/out/${split[$i]}"
  size=$(stat -c %s "$f")
  if [ "$i" -lt $(( ${#split[@]} - 1 )) ]; then
    limit=$(( ${limits[$i]:-1000} * 1024 ))
    [ "$size" -le "$limit" ] && [ "$size" -gt $(( limit - gop * 11 / 10 - 16 * 2048 )) ] ||
      say "${split[$i]}: $size bytes for a limit of $limit (GOP $gop)"
  fi
  python3 - "$f" <<'PY' || say "${split[$i]} does not start with pack, system header and sequence header"
import sys
d = open(sys.argv[1], 'rb').read(65536)
assert d[0:4] == b'\x00\x00\x01\xba'
skip = 14 + (d[13] & 7)
assert d[skip:skip+4] == b'\x00\x00\x01\xbb'
i = d.find(b'\x00\x00\x01\xe0')
assert i > 0
h = i + 9 + d[i + 8]
assert d[h:h+4] == b'\x00\x00\x01\xb3', d[h:h+8].hex()
PY
  # (Stream probing decodes the audio too, whose first packet in a part
  # may begin inside a frame: only the video's errors count.)
  err=$(ffmpeg -nostdin -v error -i "$f" -map 0:v -f null - 2>&1 | grep -v '^\[mp2 @' | head -3 || true)
  [ -z "$err" ] || say "${split[$i]} decodes with errors: $err"
done

# Sync: (first audio PTS - its frame's place in the input) against (first
# video PTS - its picture's place), per part, compared with offset 0.
sync_of() {
  python3 - "$dir/in/dvd.m2v" "$dir/in/dvd.mp2" "$@" <<'PY'
import subprocess, sys
m2v = open(sys.argv[1], 'rb').read()
mp2 = open(sys.argv[2], 'rb').read()
for part in sys.argv[3:]:
    def start(sel):
        out = subprocess.run(['ffprobe', '-v', 'error', '-select_streams', sel, '-show_entries',
                              'stream=start_time', '-of', 'csv=p=0', part], capture_output=True, text=True).stdout
        return float(out.strip().strip(','))
    def copy(sel, fmt):
        return subprocess.run(['ffmpeg', '-nostdin', '-v', 'error', '-i', part, '-map', sel, '-c', 'copy',
                               '-f', fmt, '-'], capture_output=True).stdout
    a = copy('0:a:0', 'mp2'); v = copy('0:v:0', 'mpeg2video')
    # A part's audio may begin inside a frame; its time stamp is the next
    # frame's (672 bytes each).
    ka = -(-mp2.find(a[:256]) // 672)
    kv = m2v[:m2v.find(v[:256])].count(b'\x00\x00\x01\x00')
    print('%.4f' % ((start('a:0') - ka * 0.024) - (start('v:0') - kv * 0.04)))
PY
}
mapfile -t p0 < <(parts sync0.mpg); mapfile -t pp < <(parts syncplus.mpg); mapfile -t pm < <(parts syncminus.mpg)
mapfile -t s0 < <(sync_of "${p0[@]/#/$dir/out/}")
for v in "plus 0.100 ${pp[*]}" "minus -0.100 ${pm[*]}"; do
  set -- $v; name=$1; want=$2; shift 2
  mapfile -t s < <(sync_of "${@/#/$dir/out/}")
  [ "${#s[@]}" = "${#s0[@]}" ] || { say "sync $name: ${#s[@]} parts, ${#s0[@]} at offset 0"; continue; }
  for i in "${!s[@]}"; do
    d=$(echo "${s[$i]} - ${s0[$i]} - ($want)" | bc -l | tr -d -)
    [ "$(echo "$d <= 0.001" | bc -l)" = 1 ] || say "sync $name part $((i + 1)): moved $(echo "${s[$i]} - ${s0[$i]}" | bc -l) s"
  done
done
[ $fail = 0 ] && echo "ok"
exit $fail
