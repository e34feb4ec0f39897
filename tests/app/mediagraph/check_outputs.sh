#!/usr/bin/env bash
# Host-side checks of what mediagraph_outputs wrote under Wine: the
# registry value "FastSeeking" = 0 as Wine's own reg tool reads it, and the
# grabbed frame as file(1) sees it.
set -euo pipefail
dir="$1"
fail=0
reg=$("$MVX_EMULATOR" reg query 'HKCU\Software\MainConcept\DirectShow\MPEGSplitter' /v FastSeeking 2>/dev/null | tr -d '\r')
if ! grep -Eq 'FastSeeking[[:space:]]+REG_DWORD[[:space:]]+0x0$' <<<"$reg"; then
  echo "FastSeeking is not 0: $reg"; fail=1
fi
bmp="$dir/frame.bmp"
size=$(stat -c %s "$bmp")
[ "$size" -eq 230454 ] || { echo "frame.bmp has $size bytes, not 230454"; fail=1; }
kind=$(file -b "$bmp")
case "$kind" in
  *"PC bitmap"*"320 x 240 x 24"*) ;;
  *) echo "frame.bmp: $kind"; fail=1 ;;
esac
[ $fail -eq 0 ] && echo "FastSeeking 0; frame.bmp: $kind"
exit $fail
