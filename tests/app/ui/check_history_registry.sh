#!/usr/bin/env bash
# Runs the eleven-entry history case under Wine (eleven files, then a typed
# twelfth entry), then reads what it stored with wine's own reg tool, run in
# the test prefix through the emulator: the
# values N0 ... N9 hold the last ten entries.
set -euo pipefail
exe=$1
name=HostHistory
MVX_KEEP_HISTORY=$name "$MVX_EMULATOR" "$exe" --gtest_filter='HistoryTest.ElevenAdds*' >/dev/null
key='HKCU\Software\MvxTest\ui_history_test\'$name
listing=$("$MVX_EMULATOR" reg query "$key" 2>/dev/null | tr -d '\r')
"$MVX_EMULATOR" reg delete "$key" /f >/dev/null 2>&1 || true
fail() { echo "check_history_registry: $*" >&2; echo "$listing" >&2; exit 1; }
for i in 0 1 2 3 4 5 6 7 8; do
  n=$(printf '%02d' $((i + 3)))
  grep -Eq "^ +${name}${i} +REG_SZ +C:\\\\video\\\\file${n}\\.mpg$" <<<"$listing" || fail "value $name$i"
done
grep -Eq "^ +${name}9 +REG_SZ +C:\\\\video\\\\typed\\.mpg$" <<<"$listing" || fail "value ${name}9"
# Here-strings, not pipes: grep -q stops reading at its match, and under
# pipefail the writer's broken pipe would fail the check.
if grep -q "${name}10" <<<"$listing"; then fail "a value beyond the tenth"; fi
if grep -Eq 'file0[12]' <<<"$listing"; then fail "an early entry is still stored"; fi
echo "check_history_registry: the last ten entries are stored"
