#!/usr/bin/env bash
# registration_cycle.sh EMULATOR DLL [CLSID NAME]: unregisters a filter
# module (by default the splitter) with regsvr32 /u, checks that its server
# key and its filter-mapper entry are gone, registers it again and checks
# that both are back.
set -u
emu=$1
dll=$2
clsid=${3:-0994D1E8-B697-47DE-B1E3-36D26937D5B4}
name=${4:-Tervalis MPEG Splitter}
module=$(basename "$dll")
win="Z:$(printf '%s' "$dll" | tr / '\\')"
server="HKCR\\CLSID\\{$clsid}\\InprocServer32"
filter="HKCR\\CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance\\{$clsid}"
# Wine may lose exit codes: the checks read what reg prints.
shows() { local out; out=$("$emu" reg query "$1" 2>/dev/null); grep -q "$2" <<<"$out"; }
rc=0
"$emu" regsvr32 /s /u "$win"
if shows "$server" "$module"; then echo "server key still there after /u"; rc=1; fi
if shows "$filter" FriendlyName; then echo "filter entry still there after /u"; rc=1; fi
"$emu" regsvr32 /s "$win"
shows "$server" "$module" || { echo "server key missing after registration"; rc=1; }
shows "$server" 'ThreadingModel.*Both' || { echo "threading model missing"; rc=1; }
shows "$filter" "$name" || { echo "filter entry missing after registration"; rc=1; }
[ $rc = 0 ] && echo "registration cycle ok"
exit $rc
