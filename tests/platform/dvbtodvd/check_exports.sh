#!/usr/bin/env bash
# check_exports.sh DLL: the library exports ordinal 5 and nothing else, and
# that export has no name.
set -euo pipefail
table=$(i686-w64-mingw32-objdump -p "$1" | sed -n '/^Export Address Table/,/^$/p')
names=$(i686-w64-mingw32-objdump -p "$1" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | tail -n +2)
entries=$(grep -cE '^\s*\[' <<<"$table" || true)
base=$(i686-w64-mingw32-objdump -p "$1" | awk '/^Ordinal Base/ {print $3}')
echo "$table"
[ "$entries" = 1 ] || { echo "expected one export, found $entries"; exit 1; }
[ "$base" = 5 ] || { echo "ordinal base $base, expected 5"; exit 1; }
[ -z "$(tr -d '[:space:]' <<<"$names")" ] || { echo "named exports: $names"; exit 1; }
echo "exports ok"
