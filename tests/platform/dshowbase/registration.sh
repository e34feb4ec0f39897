#!/usr/bin/env bash
# registration.sh REGISTERED_DLL CYCLE_DLL
# Checks the registry entries a filter module writes through the base
# classes, with Wine's own regsvr32 and reg.
set -u
registered=$1 cycle=$2
emu=${MVX_EMULATOR:?}
fail=0
check() { # description, command...; the command must succeed
  local what=$1; shift
  if ! "$@"; then echo "FAILED: $what" >&2; fail=1; fi
}
win() { printf 'Z:%s' "$1" | tr / '\\'; }
query() { "$emu" reg query "$@" 2>&1 | tr -d '\r'; }

filter=28FE3003-7DC0-4A23-A15B-D8152BE92FDC
main=F370DB71-F601-4B87-A3CC-D92BCC4C1B9A
page=5515D0CA-0463-4E25-A1C7-AF2B682626CA
instances='HKCR\CLSID\{083863F1-70DE-11D0-BD40-00A0C911CE86}\Instance'

# The module registered before the tests: server keys, filter data for the
# filter, none for the property page.
out=$(query "HKCR\\CLSID\\{$main}\\InprocServer32")
check "server path of the registered filter" grep -qi 'dshowbase_testfilters.dll' <<<"$out"
check "threading model of the registered filter" grep -q 'ThreadingModel.*REG_SZ.*Both' <<<"$out"
out=$(query "$instances\\{$main}" /v FilterData)
check "filter data of the registered filter" grep -q 'FilterData.*REG_BINARY' <<<"$out"
out=$(query "HKCR\\CLSID\\{$page}\\InprocServer32")
check "server key of the property page" grep -qi 'dshowbase_testfilters.dll' <<<"$out"
out=$(query "$instances\\{$page}")
check "no filter data for the property page" bash -c '! grep -q FilterData <<<"$1"' _ "$out"

# Register, inspect, unregister, inspect.
check "regsvr32" "$emu" regsvr32 /s "$(win "$cycle")"
out=$(query "HKCR\\CLSID\\{$filter}")
check "class name" grep -q 'REG_SZ.*Morvantix Test Invert Filter (registration cycle)' <<<"$out"
out=$(query "HKCR\\CLSID\\{$filter}\\InprocServer32")
check "server path" grep -qi 'dshowbase_testfilters_cycle.dll' <<<"$out"
check "threading model" grep -q 'ThreadingModel.*REG_SZ.*Both' <<<"$out"
out=$(query "$instances\\{$filter}")
check "filter data" grep -q 'FilterData.*REG_BINARY' <<<"$out"
check "friendly name" grep -q 'FriendlyName.*REG_SZ.*registration cycle' <<<"$out"

check "regsvr32 /u" "$emu" regsvr32 /u /s "$(win "$cycle")"
out=$(query "HKCR\\CLSID\\{$filter}")
check "class key removed" bash -c '! grep -q "Invert Filter" <<<"$1"' _ "$out"
out=$(query "$instances\\{$filter}")
check "filter data removed" bash -c '! grep -q FilterData <<<"$1"' _ "$out"
# Unregistering twice is harmless.
check "second regsvr32 /u" "$emu" regsvr32 /u /s "$(win "$cycle")"
exit $fail
