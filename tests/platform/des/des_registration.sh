#!/usr/bin/env bash
# des_registration.sh EMULATOR DLL: the module takes the timeline class from
# Wine's (which makes no tracks) and gives it back on unregistration; it
# serves the render engines, which Wine lacks.
set -u
emu=$1 dll=$2
module=$(basename "$dll")
win="Z:$(printf '%s' "$dll" | tr / '\\')"
timeline="HKCR\\CLSID\\{78530B75-61F9-11D2-8CAD-00A024580902}\\InprocServer32"
engine="HKCR\\CLSID\\{64D8A8E0-80A2-11D2-8CF3-00A0C9441E20}\\InprocServer32"
shows() { local out; out=$("$emu" reg query "$1" 2>/dev/null); grep -qi -- "$2" <<<"$out"; }
rc=0
shows "$timeline" "$module" || { echo "the timeline class is not ours after registration"; rc=1; }
shows "$engine" "$module" || { echo "the render engine is not ours after registration"; rc=1; }
"$emu" regsvr32 /s /u "$win"
shows "$timeline" qedit.dll || { echo "unregistration did not give the timeline back to qedit.dll"; rc=1; }
if shows "$engine" "$module"; then echo "the render engine is still ours after /u"; rc=1; fi
"$emu" regsvr32 /s "$win"
shows "$timeline" "$module" || { echo "the timeline class is not ours after registering again"; rc=1; }
shows "$engine" "$module" || { echo "the render engine is not ours after registering again"; rc=1; }
[ $rc = 0 ] && echo "registration ok"
exit $rc
