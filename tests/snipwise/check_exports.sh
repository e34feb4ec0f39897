#!/usr/bin/env bash
# objdump lists every name Snipwise.dll must export (SnipwiseExports.h).
# grep reads here-strings: a pipe into grep -q can end its writer with
# SIGPIPE, which pipefail would count as a missing name.
set -uo pipefail
dll=${1:?Snipwise.dll}
list=$(dirname "$0")/SnipwiseExports.h
exports=$(i686-w64-mingw32-objdump -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '{ print $NF }')
missing=0
names=$(grep -o 'X(SW_[A-Za-z0-9]*)' "$list" | sed 's/X(\(.*\))/\1/')
for n in $names; do
  for e in "$n" "${n}StdCall"; do
    grep -qx "$e" <<<"$exports" || { echo "missing: $e"; missing=1; }
  done
done
for e in $(grep -o '^    "[^"]*"' "$list" | tr -d ' "'); do
  grep -qx "$e" <<<"$exports" || { echo "missing: $e"; missing=1; }
done
echo "$(echo "$names" | wc -w) C functions (twice), $(echo "$exports" | wc -l) exports in all"
exit $missing
