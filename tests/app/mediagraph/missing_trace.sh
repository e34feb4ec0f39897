#!/usr/bin/env bash
# missing_trace.sh EMULATOR TOOL DIR: a timeline naming a file that does not
# exist fails to render, and the editing services' trace names that file.
set -u
emu=$1 tool=$2 d=$3
w() { printf 'Z:%s' "$1" | tr / '\\'; }
key='HKCU\Software\DebugVexa\des.dll'
log=$d/des_trace.log
missing=$d/no-such-clip-$$.avi
rm -f "$log"
"$emu" reg add "$key" /v LogToFile /t REG_SZ /d "$(w "$log")" /f >/dev/null
"$emu" "$tool" "$(w "$d/missing.rgb")" "$(w "$d/missing.pcm")" 352 288 25 44100 \
  "$(w "$d/a.avi")" 0 1000 "$(w "$missing")" 0 1000 >/dev/null 2>&1
rc=$?
"$emu" reg delete "$key" /f >/dev/null
if [ $rc = 0 ]; then echo "a timeline with a missing file rendered"; exit 1; fi
if ! tr -d '\r' <"$log" 2>/dev/null | grep -F "$(basename "$missing")" | grep -q "Render engine: source"; then
  echo "the trace does not name the missing file:"; cat "$log" 2>/dev/null; exit 1
fi
echo "the trace names the missing file: $(tr -d '\r' <"$log" | grep -F "$(basename "$missing")" | head -1)"
