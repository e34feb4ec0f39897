#!/usr/bin/env bash
# registration_check.sh EMULATOR DLL CLSID NAME [PAGE_CLSID]: the shared
# unregister/register cycle, then the filter's FilterData holds merit
# 0x00200000 (never picked by graph building) and the page, when named, is
# served by the same module and goes with /u.
set -u
emu=$1 dll=$2 clsid=$3 name=$4 page=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/../mpgsplitter/registration_cycle.sh" "$emu" "$dll" "$clsid" "$name" || exit 1
module=$(basename "$dll")
win="Z:$(printf '%s' "$dll" | tr / '\\')"
filter="HKCR\\CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance\\{$clsid}"
rc=0
data=$("$emu" reg query "$filter" /v FilterData 2>/dev/null | tr -d '\r' | awk '/FilterData/ {print $3}')
# Version 2, then the merit as a little-endian DWORD.
[ "${data:8:8}" = "00002000" ] || { echo "merit in FilterData is '${data:8:8}' (FilterData '$data')"; rc=1; }
if [ -n "$page" ]; then
    pagekey="HKCR\\CLSID\\{$page}\\InprocServer32"
    "$emu" reg query "$pagekey" 2>/dev/null | grep -q "$module" || { echo "page not registered"; rc=1; }
    "$emu" regsvr32 /s /u "$win"
    if "$emu" reg query "$pagekey" 2>/dev/null | grep -q "$module"; then echo "page still there after /u"; rc=1; fi
    "$emu" regsvr32 /s "$win"
fi
[ $rc = 0 ] && echo "registration ok"
exit $rc
