#!/usr/bin/env bash
# standin_registration.sh EMULATOR DLL CLSID NAME [MODE]: the unregister and
# register cycle of a stand-in module. MODE "filter" (default): the server
# key and the filter-category entry go with /u and come back. "server": the
# server key cycles and the module writes no filter-category entry of its
# own. "platform": a class of the platform's; besides the cycle, a foreign
# server registered under the id is left as it is by both regsvr32 and
# regsvr32 /u, and ours comes back once the foreign one is gone.
set -u
emu=$1 dll=$2 clsid=$3 name=$4 mode=${5:-filter}
here=$(cd "$(dirname "$0")" && pwd)
module=$(basename "$dll")
win="Z:$(printf '%s' "$dll" | tr / '\\')"
server="HKCR\\CLSID\\{$clsid}\\InprocServer32"
filter="HKCR\\CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance\\{$clsid}"
# Wine may lose exit codes: the checks read what reg prints.
shows() { local out; out=$("$emu" reg query "$1" 2>/dev/null); grep -q -- "$2" <<<"$out"; }
rc=0
if [ "$mode" = server ]; then
    "$emu" regsvr32 /s /u "$win"
    if shows "$server" "$module"; then echo "server key still there after /u"; rc=1; fi
    "$emu" regsvr32 /s "$win"
    shows "$server" "$module" || { echo "server key missing after registration"; rc=1; }
    if shows "$filter" FilterData; then echo "the module wrote a filter-category entry"; rc=1; fi
else
    bash "$here/../filters/mpgsplitter/registration_cycle.sh" "$emu" "$dll" "$clsid" "$name" || rc=1
fi
if [ "$mode" = platform ]; then
    "$emu" regsvr32 /s /u "$win"
    "$emu" reg add "$server" /ve /d 'C:\windows\system32\foreign.dll' /f >/dev/null 2>&1
    "$emu" regsvr32 /s "$win"
    shows "$server" foreign.dll || { echo "registration replaced a foreign server"; rc=1; }
    if shows "$filter" "$name"; then echo "registration added a filter entry over a foreign server"; rc=1; fi
    "$emu" regsvr32 /s /u "$win"
    shows "$server" foreign.dll || { echo "/u removed a foreign server"; rc=1; }
    "$emu" reg delete "HKCR\\CLSID\\{$clsid}" /f >/dev/null 2>&1
    "$emu" regsvr32 /s "$win"
    shows "$server" "$module" || { echo "not registered once the foreign server went"; rc=1; }
fi
[ $rc = 0 ] && echo "registration ok"
exit $rc
