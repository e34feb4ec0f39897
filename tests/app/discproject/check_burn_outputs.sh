#!/usr/bin/env bash
# Judges the discs discproject_burn_outputs burned into $1/out: each is the
# image byte for byte, lsdvd, isoinfo and udfinfo read the burned DVD as the
# image, and vcd-info reads the burned SVCD's cue sheet.
set -euo pipefail
out=$(cd "$1" && pwd)/out
fail() { echo "FAIL: $*" >&2; exit 1; }

while read -r name result; do
  [ "$result" = 1 ] || fail "$name: image or burn failed"
done < "$out/burn_result.txt"
[ "$(wc -l < "$out/burn_result.txt")" = 2 ] || fail "projects missing from burn_result.txt"

image=$out/burn_dvd/image/dvd.iso
disc=$out/burn_dvd/disc/dvd.iso
cmp -s "$image" "$disc" || fail "the burned DVD differs from its image"
[ "$(ls "$out/burn_dvd/disc")" = dvd.iso ] || fail "DVD disc: $(ls "$out/burn_dvd/disc" | tr '\n' ' ')"
lsdvd "$disc" >/dev/null 2>&1 || fail "lsdvd cannot read the burned DVD"
lsdvd "$disc" 2>/dev/null | grep '^Title: 01, Length: 00:00:03' >/dev/null || fail "burned DVD: no title of 3 s"
[ "$(lsdvd -x "$disc" 2>/dev/null)" = "$(lsdvd -x "$image" 2>/dev/null)" ] || fail "lsdvd reads disc and image apart"
grep -qx 'Volume id: VERIZADE' <<<"$(isoinfo -d -i "$disc")" || fail "burned DVD volume id"
grep -aqx 'udfrev=1.02' <<<"$(udfinfo "$disc" 2>/dev/null)" || fail "burned DVD UDF revision"

for f in svcd.img.cue svcd.img.bin; do
  cmp -s "$out/burn_svcd/image/$f" "$out/burn_svcd/disc/$f" || fail "burned SVCD: $f differs"
done
# The burned cue names the bin by the Windows path it was made at: read it
# through a copy that names the burned bin itself.
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
ln -s "$out/burn_svcd/disc/svcd.img.bin" "$tmp/burned.bin"
sed 's|^FILE .*|FILE "burned.bin" BINARY|' "$out/burn_svcd/disc/svcd.img.cue" > "$tmp/burned.cue"
grep -q 'SVCD detected' <<<"$(cd "$tmp" && vcd-info -i burned.cue 2>&1)" ||
  fail "vcd-info does not read the burned SVCD"
echo "burned discs pass"
