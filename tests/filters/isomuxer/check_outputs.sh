#!/usr/bin/env bash
# Judges the files MuxFilter.Outputs leaves in fixtures/isomuxer/out with
# outside tools: ffprobe (codecs, sizes, rates, durations within a frame of
# the inputs, brands, the interleave of chunks), ffmpeg's decodes (the md5
# of every frame equal to the input's), AtomicParsley -T (the box order),
# mkvmerge -J (both tracks identified).
set -uo pipefail
in=$1/isomuxer
out=$in/out
amr=$1/medialibs/out/audio.amr
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

probe() { ffprobe -v error -select_streams "$2" -show_entries "$3" -of csv=p=0 "$1" | head -1 | sed 's/,*$//'; }
# The md5 of each decoded frame; MPEG audio of any layer is read as "mp3"
# from MP4 and MOV, so it is decoded by one decoder on both sides.
md5s() {
  local dec=()
  [ "$3" = mp3 ] && dec=(-c:a mp2)
  ffmpeg -nostdin -v error "${dec[@]}" -i "$1" -map "0:$2" -fps_mode passthrough -f framemd5 - |
    grep -v '^#' | awk -F', *' '{print $NF}'
}
# Seconds of a stream: packets times the frame duration.
packets() { ffprobe -v error -count_packets -select_streams "$2" -show_entries stream=nb_read_packets -of csv=p=0 "$1" | head -1 | sed "s/,*$//"; }

# file, stream, codec, frame seconds, input file, [width/height or rate]
check_stream() {
  local f=$1 s=$2 codec=$3 frame=$4 src=$5 shape=$6
  local got
  got=$(probe "$out/$f" "$s" stream=codec_name)
  # MPEG audio in MP4 and MOV is named "mp3" after its sample entry, or
  # "mp2" when ffprobe's probing reaches the layer-2 frames themselves,
  # which depends on how far into the file the first audio chunk lies.
  [ "$got" = "$codec" ] || { [ "$codec" = mp3 ] && [ "$got" = mp2 ]; } || fail "$f $s: codec $got, not $codec"
  case $s in
    v) got=$(probe "$out/$f" v stream=width,height) ;;
    a) got=$(probe "$out/$f" a stream=sample_rate) ;;
  esac
  [ "$got" = "$shape" ] || fail "$f $s: $got, not $shape"
  local dur want
  dur=$(probe "$out/$f" "$s" stream=duration)
  want=$(python3 -c "print($(packets "$src" "${s}:0") * $frame)")
  # The last frame is written with no duration of its own, and the
  # time scale rounds: one frame and one unit of 1/1001 s.
  python3 -c "import sys; sys.exit(0 if abs($dur - $want) <= $frame + 1 / 1001 + 1e-6 else 1)" ||
    fail "$f $s: duration $dur, input $want"
  if [ "$(md5s "$out/$f" "$s:0" "$codec" | md5sum)" != "$(md5s "$src" 0 "$codec" | md5sum)" ]; then
    fail "$f $s: decoded frames differ from the input's"
  fi
}

brand() {
  local got
  got=$(ffprobe -v error -show_entries format_tags=major_brand -of csv=p=0 "$out/$1")
  [ "$got" = "$2" ] || fail "$1: major brand '$got', not '$2'"
}

vf=0.04 aacf=$(python3 -c 'print(1024/48000)') mp2f=0.024 amrf=0.02
check_stream avc_aac.mp4 v h264 $vf "$in/v.h264" 320,240
check_stream avc_aac.mp4 a aac "$aacf" "$in/a.aac" 48000
for f in avc_aac.3gp avc_aac.mov avc_aac.m4v avc_aac_psp.mp4; do
  check_stream $f v h264 $vf "$in/v.h264" 320,240
  check_stream $f a aac "$aacf" "$in/a.aac" 48000
done
check_stream m4v_mp2.mp4 v mpeg4 $vf "$in/v.m4v" 320,240
check_stream m4v_mp2.mp4 a mp3 $mp2f "$in/a.mp2" 48000
check_stream m4v_mp2.mov v mpeg4 $vf "$in/v.m4v" 320,240
check_stream m4v_mp2.mov a mp3 $mp2f "$in/a.mp2" 48000
check_stream m4v_amr.3gp v mpeg4 $vf "$in/v.m4v" 320,240
check_stream m4v_amr.3gp a amr_nb $amrf "$amr" 8000
check_stream m2v.mp4 v mpeg2video $vf "$in/v.m2v" 320,240
check_stream aac.mp4 a aac "$aacf" "$in/a.aac" 48000
check_stream named.3gp/by_folder.mp4 v mpeg4 $vf "$in/v.m4v" 320,240
check_stream by_name.Mov v mpeg4 $vf "$in/v.m4v" 320,240

brand avc_aac.mp4 isom
brand avc_aac.3gp 3gp4
brand avc_aac.m4v "M4V "
brand avc_aac_psp.mp4 MSNV
brand m4v_amr.3gp 3gp4
brand named.3gp/by_folder.mp4 3gp4
brand by_name.Mov isom
brand aac.mp4 isom
for f in avc_aac.mov m4v_mp2.mov; do
  [ "$(head -c 8 "$out/$f" | od -An -tx1 | tr -d ' \n')" = "0000000877696465" ] ||
    fail "$f: does not start with the 8-byte wide box"
done

# The box order, as AtomicParsley lists it (MOV files have no ftyp, which
# AtomicParsley insists on: their order is walked by python below).
atoms() { AtomicParsley "$out/$1" -T 2>/dev/null | sed '1s/^\xEF\xBB\xBF//'; }
order() { atoms "$1" | sed -n 's/^\( *\)Atom \([^ @]*\).*/\1\2/p' | sed 's/=.*//' | tr '\n' ' '; }
want_mp4="ftyp wide mdat moov"
want_trak_v="trak tkhd edts elst mdia mdhd hdlr minf vmhd dinf dref url stbl stsd avc1 avcC stts stss stsc stsz stco"
for f in avc_aac.mp4 avc_aac.3gp avc_aac.m4v avc_aac_psp.mp4; do
  o=$(order $f | tr -s ' ')
  top=$(atoms $f | sed -n 's/^Atom \([^ @=]*\).*/\1/p' | tr '\n' ' ')
  case $f in
    *psp*) [ "$top" = "ftyp uuid wide mdat moov " ] || fail "$f: top-level boxes '$top'"
           [ "$(grep -o 'uuid' <<<"$o" | wc -l)" = 3 ] || fail "$f: PSP uuid boxes: $o" ;;
    *) [ "$top" = "$want_mp4 " ] || fail "$f: top-level boxes '$top'" ;;
  esac
  flat=$(echo "$o" | sed 's/^ *//' | tr -s ' ')
  case "$flat" in *"$want_trak_v"*) ;; *) fail "$f: video track boxes '$flat'" ;; esac
  case "$flat" in *"udta ©req ©enc"*) ;; *) fail "$f: udta texts '$flat'" ;; esac
done

# Both tracks identified by mkvmerge.
for f in avc_aac.mp4 m4v_mp2.mp4 m4v_amr.3gp avc_aac.mov; do
  n=$(mkvmerge -J "$out/$f" | python3 -c 'import json,sys; print(len([t for t in json.load(sys.stdin)["tracks"] if t["type"] in ("video","audio")]))')
  [ "$n" = 2 ] || fail "$f: mkvmerge identifies $n tracks"
done

python3 - "$out" <<'PY' || fails=$((fails + 1))
import json, struct, subprocess, sys
out = sys.argv[1]
bad = 0

def boxes(data, start, end):
    at = start
    while at + 8 <= end:
        size, kind = struct.unpack('>I4s', data[at:at + 8])
        head = 8
        if size == 1:
            size = struct.unpack('>Q', data[at + 8:at + 16])[0]
            head = 16
        if size < 8 or at + size > end:
            return
        yield kind.decode('latin1'), at, at + head, at + size
        at += size

def tree(data, start, end, depth=0):
    names = []
    for kind, _, body, stop in boxes(data, start, end):
        names.append(kind)
        if kind in ('moov', 'trak', 'mdia', 'minf', 'stbl', 'edts', 'dinf'):
            names += tree(data, body, stop, depth + 1)
    return names

# MOV: wide at 0, then mdat and moov; handler and sample entries of QuickTime.
for name, entry in (('avc_aac.mov', 'mp4a'), ('m4v_mp2.mov', '.mp3')):
    data = open(f'{out}/{name}', 'rb').read()
    top = [k for k, *_ in boxes(data, 0, len(data))]
    if top != ['wide', 'mdat', 'moov']:
        print(f'FAIL: {name}: top-level boxes {top}'); bad += 1
    if entry.encode() not in data[data.rfind(b'moov'):] or b'mhlr' not in data:
        print(f'FAIL: {name}: no {entry} sample entry or mhlr handler'); bad += 1
    if name == 'm4v_mp2.mov' and data.count(b'esds') != 1:
        print(f'FAIL: {name}: the .mp3 entry carries an esds'); bad += 1

def packets(name):
    r = subprocess.run(['ffprobe', '-v', 'error', '-show_entries', 'packet=stream_index,pos,dts_time',
                        '-of', 'json', f'{out}/{name}'], capture_output=True, text=True, check=True)
    return [(int(p['pos']), p['stream_index'], float(p['dts_time'])) for p in json.loads(r.stdout)['packets']]

# AV sync: no chunk (a run of one stream's packets in file order) starts
# more than 0.3 s ahead of what the other stream has in the file before it.
for name in ('avc_aac.mp4', 'm4v_mp2.mp4', 'm4v_amr.3gp'):
    ps = sorted(packets(name))
    last = {}
    prev = None
    worst = 0.0
    for pos, s, t in ps:
        other = 1 - s
        if s != prev and other in last:
            worst = max(worst, t - last[other])
        last[s] = t
        prev = s
    if worst > 0.3:
        print(f'FAIL: {name}: a chunk starts {worst:.3f} s ahead of the other stream'); bad += 1

# Audio alone: one track, the audio one, track 1.
r = subprocess.run(['ffprobe', '-v', 'error', '-show_entries', 'stream=index,codec_type,id', '-of', 'json',
                    f'{out}/aac.mp4'], capture_output=True, text=True, check=True)
st = json.loads(r.stdout)['streams']
if len(st) != 1 or st[0]['codec_type'] != 'audio' or st[0].get('id') not in ('0x1', '1'):
    print(f'FAIL: aac.mp4: streams {st}'); bad += 1
sys.exit(1 if bad else 0)
PY

[ "$fails" = 0 ] && echo "isomuxer outputs: all checks passed"
exit $((fails > 0))
