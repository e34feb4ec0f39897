#!/usr/bin/env bash
# Saves pictures through nDib::SaveBmp under Wine (odd widths, 24 and 32
# bits) and decodes each with the host's ffmpeg, which must give exactly the
# pixels that were stored.
set -euo pipefail
writer=$1
out=$MVX_FIXTURE_DIR/ui/bmp
rm -rf "$out"
mkdir -p "$out"
"$MVX_EMULATOR" "$writer" "Z:$(printf '%s' "$out" | tr / '\\')"

count=0
for bmp in "$out"/dib_*.bmp; do
  expected=${bmp%.bmp}.rgb
  decoded=${bmp%.bmp}.decoded
  ffmpeg -v error -y -i "$bmp" -f rawvideo -pix_fmt rgb24 "$decoded"
  if ! cmp -s "$decoded" "$expected"; then
    echo "check_saved_bmp: $(basename "$bmp") decodes to other pixels" >&2
    exit 1
  fi
  count=$((count + 1))
done
[ "$count" -eq 6 ] || { echo "check_saved_bmp: $count pictures, 6 expected" >&2; exit 1; }
echo "check_saved_bmp: $count pictures decode to their pixels"
