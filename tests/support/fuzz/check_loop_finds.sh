#!/usr/bin/env bash
# The damage loop finds a planted one-byte over-read: the run fails and
# leaves the offending input (five bytes, "MVX...") as crash-* in the
# findings folder. Args: EMULATOR EXE WORK_DIR
set -u
emulator=$1 exe=$2 work=$3
rm -rf "$work"; mkdir -p "$work"
"$emulator" "$exe" --seed 1 --runs 5000 --findings "Z:$(printf '%s' "$work" | tr / '\\')" >"$work/log" 2>&1
rc=$?
cat "$work/log"
[ $rc = 1 ] || { echo "expected exit code 1, got $rc"; exit 1; }
found=$(ls "$work"/crash-* 2>/dev/null | head -1)
[ -n "$found" ] || { echo "no crash-* reproducer left"; exit 1; }
[ "$(head -c 3 "$found")" = MVX ] && [ "$(stat -c %s "$found")" = 5 ] || { echo "reproducer is not the planted input"; exit 1; }
echo "found: $found"
