#!/usr/bin/env bash
# registration.sh EMULATOR XASECTORS_DLL FILECHAIN_DLL: what regsvr32 left
# in the registry for both source filters (names, merits and pin types in
# the filter data), the check bytes that bind CD-XA files to the (S)VCD
# reader, and that unregistering the reader removes only its own subkey.
set -u
emu=$1
xa=$2
fc=$3
win() { printf 'Z:%s' "$1" | tr / '\\'; }
# Wine may lose exit codes: the checks read what reg prints.
query() { "$emu" reg query "$@" 2>/dev/null | tr -d '\r'; }
rc=0
fail() { echo "FAIL: $*"; rc=1; }
instance='HKCR\CLSID\{083863F1-70DE-11D0-BD40-00A0C911CE86}\Instance'
stream=83EB36E44F52CE119F530020AF0BA770     # MEDIATYPE_Stream as stored
program=22806DE046DBCF11B4D100805F6CBBEA    # MEDIASUBTYPE_MPEG2_PROGRAM
filter_check() {  # CLSID NAME MERIT_HEX(8 digits, stored order) SUBTYPE|-
  local out data
  out=$(query "$instance\\{$1}")
  grep -q "FriendlyName.*$2" <<<"$out" || fail "$2: no FriendlyName"
  data=$(grep -i FilterData <<<"$out" | awk '{print toupper($NF)}')
  [ "${data:0:16}" = "02000000$3" ] || fail "$2: filter data starts ${data:0:16}"
  grep -q "$stream" <<<"$data" || fail "$2: no stream major type in the pin types"
  if [ "$4" != - ]; then grep -q "$4" <<<"$data" || fail "$2: pin subtype missing"; fi
}
filter_check 7E925CB1-832F-490B-ABE5-5118442D9DE9 "Tervalis Multiple File Source" 00002000 "$program"
filter_check 159A5422-81EA-4077-8396-F919E2EEC624 "Tervalis (S)VCD Reader" 00004000 -

table='HKCR\Media Type\{e436eb83-524f-11ce-9f53-0020af0ba770}'
ours="$table\\{159A5422-81EA-4077-8396-F919E2EEC624}"
values=$(query "$ours" | grep REG_)
[ "$(wc -l <<<"$values")" = 2 ] || fail "check-byte key holds: $values"
grep -Eq '^ *0 +REG_SZ +0,4,,52494646,8,4,,43445841$' <<<"$values" || fail "value 0: $values"
grep -Eq '^ *Source Filter +REG_SZ +\{159A5422-81EA-4077-8396-F919E2EEC624\}$' <<<"$values" ||
  fail "Source Filter: $values"
before=$(query "$table" | grep -c '^HKEY')

"$emu" regsvr32 /s /u "$(win "$xa")"
query "$ours" | grep -q REG_SZ && fail "check-byte key still there after /u"
after=$(query "$table" | grep -c '^HKEY')
[ "$after" = $((before - 1)) ] || fail "unregistering removed $((before - after)) keys of the table"
query "$instance\\{159A5422-81EA-4077-8396-F919E2EEC624}" | grep -q FriendlyName && fail "filter entry after /u"
"$emu" regsvr32 /s "$(win "$xa")"
query "$ours" | grep -q 'Source Filter' || fail "check-byte key missing after registering again"
[ $rc = 0 ] && echo "registration ok"
exit $rc
