#!/usr/bin/env bash
# Stores a new output profile as a profile file and a new WMV generator's
# profile text under Wine, then checks them with xmllint: the profile's
# shape and stored values, and the profile text against the golden text.
set -euo pipefail
writer=$1
golden=$2
out=$MVX_FIXTURE_DIR/convert/profile
rm -rf "$out"
mkdir -p "$out"
"$MVX_EMULATOR" "$writer" "Z:$(printf '%s' "$out" | tr / '\\')"

fail() { echo "check_profile_files: $*" >&2; exit 1; }
xpath() { xmllint --xpath "$2" "$1"; }

p=$out/new.pro.qzpf
w=$out/new.prx
for f in "$p" "$w"; do
  [ -f "$f" ] || fail "$f was not written"
  xmllint --noout "$f" || fail "$f is not well-formed XML"
done

# The profile: 17 values, then the six lists in order.
root=/Morvantix/QZPF_PRO_201
[ "$(xpath "$p" 'string(/Morvantix/VersionTag)')" = QZPF_PRO_201 ] || fail "tag"
names=$(xmllint --xpath "$root/*" "$p" | grep -o '^<[A-Za-z_0-9]*' | tr -d '<' | tr '\n' ' ')
expected="VideoFormat DVDImageWidth DVDHalfHeight MpegQuality NumberOfMedia AutoCalcBitrate Interlaced Prefilter AudioVideoOffset RvProfile m_CurrentMPEGProfile m_CurrentAVIProfile m_CurrentWMVProfile m_CurrentRealProfile m_CurrentM3GPProfile m_CurrentMPEG4Profile TotalMediaTime MPEGProfiles AVIProfiles WMVProfiles RealProfiles M3GPProfiles MPEG4Profiles "
[ "$(xpath "$p" "count($root/*)")" = 23 ] || fail "profile holds $(xpath "$p" "count($root/*)") elements"
for i in $(seq 1 23); do
  want=$(echo "$expected" | cut -d' ' -f"$i")
  [ "$(xpath "$p" "name($root/*[$i])")" = "$want" ] || fail "element $i is not $want"
done
[ "$(xpath "$p" "string($root/VideoFormat)")" = 32000000 ] || fail "VideoFormat"
[ "$(xpath "$p" "string($root/TotalMediaTime/@Size)")" = 8 ] || fail "TotalMediaTime size"
for list in MPEGProfiles:9 AVIProfiles:1 WMVProfiles:13 RealProfiles:1 M3GPProfiles:9 MPEG4Profiles:11; do
  name=${list%:*} count=${list#*:}
  [ "$(xpath "$p" "string($root/$name/@Count)")" = "$count" ] || fail "$name Count"
  [ "$(xpath "$p" "count($root/$name/*)")" = "$count" ] || fail "$name entries"
done

# Every MPEG profile stores its quantisation matrix twice.
for i in $(seq 0 8); do
  [ "$(xpath "$p" "count($root/MPEGProfiles/Element_$i/m_QuantizationMatrix)")" = 2 ] || fail "MPEG $i matrix"
done
[ "$(xpath "$p" "string($root/MPEGProfiles/Element_0/range)")" = 18C60800C0BB1A00 ] || fail "VCD range"
[ "$(xpath "$p" "string($root/MPEGProfiles/Element_0/range/@Size)")" = 8 ] || fail "VCD range size"

# The bit-rate keys close the AVI, WMV, 3GP and MP4 entries.
keys="canVideoBitrate canAudioBitrate range rangeStd cdnum bitrate bitrateStd AutoFitToMediaSize AllowNonStandardBitrates"
for entry in AVIProfiles/Element_0 WMVProfiles/Element_0 WMVProfiles/Element_12 M3GPProfiles/Element_0 MPEG4Profiles/Element_10; do
  total=$(xpath "$p" "count($root/$entry/*)")
  i=$((total - 9))
  for key in $keys; do
    i=$((i + 1))
    [ "$(xpath "$p" "name($root/$entry/*[$i])")" = "$key" ] || fail "$entry: $key is not child $i"
  done
done
[ "$(xpath "$p" "string($root/AVIProfiles/Element_0/bitrate)")" = 40420F00 ] || fail "AVI bitrate"
[ "$(xpath "$p" "string($root/AVIProfiles/Element_0/bitrate/@Size)")" = 4 ] || fail "AVI bitrate size"
[ "$(xpath "$p" "count($root/WMVProfiles/Element_0/AutoFitToMediaSize)")" = 2 ] || fail "WMV AutoFit twice"
[ "$(xpath "$p" "count($root//cdnumRange)")" = 0 ] || fail "cdnumRange stored"
real=$(xmllint --xpath "$root/RealProfiles/Element_0/*" "$p" | grep -o '^<[A-Za-z_0-9]*' | tr -d '<' | tr '\n' ' ')
[ "$real" = "standard name m_Preprocessing " ] || fail "RealVideo elements: $real"

# The WMV profile text: the golden text, with the attributes in order.
diff <(tr -d '\r' < "$w") "$golden/new_generator.prx" >&2 || fail "WMV profile text differs from the golden text"
attrs() { xmllint --xpath "$1" "$w" | grep -o ' [A-Za-z0-9]*=' | tr -d ' =' | tr '\n' ' '; }
[ "$(attrs '/profile/@*')" = "version storageformat name description " ] || fail "profile attributes"
[ "$(attrs '/profile/streamconfig[1]/@*')" = "majortype streamnumber streamname inputname bitrate bufferwindow reliabletransport decodercomplexity rfc1766langid " ] || fail "audio stream attributes"
[ "$(attrs '/profile/streamconfig[1]/wmmediatype/waveformatex/@*')" = "wFormatTag nChannels nSamplesPerSec nAvgBytesPerSec nBlockAlign wBitsPerSample codecdata " ] || fail "waveformatex attributes"
[ "$(attrs '/profile/streamconfig[2]/wmmediatype/videoinfoheader/bitmapinfoheader/@*')" = "biwidth biheight biplanes bibitcount bicompression bisizeimage bixpelspermeter biypelspermeter biclrused biclrimportant " ] || fail "bitmapinfoheader attributes"
[ "$(xpath "$w" 'string(/profile/streamconfig[2]/wmmediatype/videoinfoheader/@avgtimeperframe)')" = 1000000 ] || fail "frame time"
[ "$(xpath "$w" 'string(/profile/streamconfig[2]/@bitrate)')" = 18600 ] || fail "video bit rate"
[ "$(xpath "$w" 'string(/profile/streamconfig[1]/@bitrate)')" = 8000 ] || fail "audio bit rate"
[ "$(xpath "$w" 'string(/profile/streamconfig[2]/wmmediatype/videoinfoheader/rctarget/@right)')" = 176 ] || fail "width"
echo "check_profile_files: both files pass"
