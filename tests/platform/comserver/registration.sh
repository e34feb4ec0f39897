#!/usr/bin/env bash
# registration.sh EMULATOR ENTRY... : each ENTRY is DLL=CLSID[,CLSID...]
# [=platform]. For every stand-in module: its ids are registered, gone after
# regsvr32 /u and back after regsvr32. For a platform class's stand-in, a
# foreign registration of its id survives both registering and
# unregistering the module.
set -u
emu=$1; shift
shows() { local out; out=$("$emu" reg query "$1" 2>/dev/null); grep -qi "$2" <<<"$out"; }
server() { printf 'HKCR\\CLSID\\{%s}\\InprocServer32' "$1"; }
rc=0
for entry in "$@"; do
  IFS='=' read -r dll ids kind <<<"$entry"
  module=$(basename "$dll")
  win="Z:$(printf '%s' "$dll" | tr / '\\')"
  IFS=',' read -ra clsids <<<"$ids"
  for id in "${clsids[@]}"; do
    shows "$(server "$id")" "$module" || { echo "$module: {$id} not registered"; rc=1; }
  done
  "$emu" regsvr32 /s /u "$win"
  for id in "${clsids[@]}"; do
    if shows "$(server "$id")" "$module"; then echo "$module: {$id} still there after /u"; rc=1; fi
  done
  if [ "$kind" = platform ]; then
    id=${clsids[0]}
    "$emu" reg add "$(server "$id")" /ve /d 'C:\windows\system32\foreign.dll' /f >/dev/null 2>&1
    "$emu" regsvr32 /s "$win"
    shows "$(server "$id")" foreign.dll || { echo "$module: overwrote the foreign {$id}"; rc=1; }
    "$emu" regsvr32 /s /u "$win"
    shows "$(server "$id")" foreign.dll || { echo "$module: unregistering removed the foreign {$id}"; rc=1; }
    "$emu" reg delete "HKCR\\CLSID\\{$id}" /f >/dev/null 2>&1
  fi
  "$emu" regsvr32 /s "$win"
  for id in "${clsids[@]}"; do
    shows "$(server "$id")" "$module" || { echo "$module: {$id} missing after registering again"; rc=1; }
  done
done
[ $rc = 0 ] && echo "stand-in registration ok"
exit $rc
