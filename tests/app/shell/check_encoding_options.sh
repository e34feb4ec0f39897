#!/usr/bin/env bash
# The settings file the editor's round trip saved: each value changed on the
# editor's pages is in the "ConvertModule" section's profile, in the
# archive's form (binary values as little-endian hex with their Size).
set -euo pipefail
file=$MVX_FIXTURE_DIR/shell/encoding_options.xml
[ -s "$file" ] || { echo "no settings file at $file" >&2; exit 1; }
xmllint --noout "$file"
fail=0
expect() {  # xpath, expected value
  local got
  got=$(xmllint --xpath "string($1)" "$file")
  if [ "$got" != "$2" ]; then echo "$1: '$got', expected '$2'" >&2; fail=1; fi
}
profile=/Morvantix/ConvertModule/m_Profile
dvd="$profile/MPEGProfiles/*[name='Round DVD']"
expect "$dvd/bitrate" 808D5B00                               # 6,000,000 bit/s
expect "$dvd/m_QuantizationMatrix[1]" 02000000                # TM5
expect "$dvd/m_MPEGAudioBitrate" 03000000                     # 192 kbit/s
expect "$dvd/m_AspectRatio" 04000000                          # 16:9 Anamorph
expect "$dvd/m_StandardCrop" 050000001000000000000000         # Custom, 16
expect "$dvd/m_StandardCrop/@Size" 12
expect "$dvd/m_Resolution" 0C00000080020000E0010000           # 640x480
expect "$dvd/m_StandardFramerates" 04000000                   # 25 Hz
expect "$dvd/m_VDubs/@Count" 1
expect "$dvd/m_VDubs/Element_0/canConfigure" 01
expect "$dvd/m_VDubs/Element_0/serialized" 01
expect "$dvd/m_VDubs/Element_0/serializebuffersize" 20000000  # the plug-in's 32 bytes
expect "$dvd/m_VDubs/Element_0/serializebuffersize/@Size" 4
path=$(xmllint --xpath "string($dvd/m_VDubs/Element_0/VDubFilterPath)" "$file")
case $path in *invert.vdf) ;; *) echo "filter path '$path'" >&2; fail=1 ;; esac
expect "$profile/WMVProfiles/Element_0/*/enmAudiobitrate" 03000000  # "40 kBits Stereo"
mp4="$profile/MPEG4Profiles/*[name='Round MP4']"
expect "$mp4/bitrate" A0BB0D00                                # 900 kbit/s
expect "$mp4/muxType" 04000000                                # iPod
exit $fail
