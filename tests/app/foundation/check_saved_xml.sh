#!/usr/bin/env bash
# Saves a settings-like archive and an item file through the foundation
# library under Wine, then checks both with xmllint.
set -euo pipefail
writer=$1
out=$MVX_FIXTURE_DIR/foundation/xmllint
rm -rf "$out"
mkdir -p "$out"
"$MVX_EMULATOR" "$writer" "Z:$(printf '%s' "$out" | tr / '\\')"

fail() { echo "check_saved_xml: $*" >&2; exit 1; }
xpath() { xmllint --xpath "$2" "$1"; }

for f in settings.xml profile.pro.qzpf; do
  [ -f "$out/$f" ] || fail "$f was not written"
  xmllint --noout "$out/$f" || fail "$f is not well-formed XML"
done

s=$out/settings.xml
head -c 38 "$s" | grep -qx '<?xml version="1.0" standalone="no" ?>' || fail "declaration: $(head -1 "$s")"
[ "$(xpath "$s" 'name(/*)')" = Morvantix ] || fail "root element"
[ "$(xpath "$s" 'string(/Morvantix/versionString)')" = 2.0.1 ] || fail "versionString"
[ "$(xpath "$s" 'string(/Morvantix/owner)')" = 'Müller' ] || fail "owner text is not UTF-8"
[ "$(xpath "$s" 'string(/Morvantix/Options/width/@Size)')" = 4 ] || fail "width Size"
[ "$(xpath "$s" 'string(/Morvantix/Options/width)')" = D0020000 ] || fail "width value"
[ "$(xpath "$s" 'string(/Morvantix/Options/title)')" = 'Tom & Jerry <"DVD">' ] || fail "escaped title"
[ "$(xpath "$s" 'string(/Morvantix/Options/outputFolder/path)')" = 'C:\Videos\out' ] || fail "path child"
[ "$(xpath "$s" 'string(/Morvantix/playlist/NotifyMap/@Count)')" = 2 ] || fail "NotifyMap Count"
[ "$(xpath "$s" 'string(/Morvantix/playlist/NotifyMap/Key_1/@Size)')" = 280 ] || fail "path key image"
[ "$(xpath "$s" 'string(/Morvantix/playlist/NotifyMap/Value_0/size)')" = CB04FB711F010000 ] || fail "64-bit value"
[ "$(xpath "$s" 'string(/Morvantix/ConvertModule/@Count)')" = 2 ] || fail "array Count"
[ "$(xpath "$s" 'string(/Morvantix/ConvertModule/Element_1/bitrate)')" = 401F0000 ] || fail "array element"

p=$out/profile.pro.qzpf
[ "$(xpath "$p" 'count(/Morvantix/*)')" = 2 ] || fail "item file holds more than two elements"
[ "$(xpath "$p" 'name(/Morvantix/*[1])')" = VersionTag ] || fail "first element"
[ "$(xpath "$p" 'string(/Morvantix/VersionTag)')" = QZPF_PRO_201 ] || fail "tag"
[ "$(xpath "$p" 'name(/Morvantix/*[2])')" = QZPF_PRO_201 ] || fail "item element"
[ "$(xpath "$p" 'string(/Morvantix/QZPF_PRO_201/width)')" = D0020000 ] || fail "item value"
echo "check_saved_xml: both files pass"
