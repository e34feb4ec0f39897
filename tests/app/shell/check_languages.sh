#!/usr/bin/env bash
# The program's language at start-up, from the locale Wine takes from
# LC_ALL and the registry value "Lang": each case starts the installed
# program, lets the helper quit it, and reads the
# start-up lines of its trace.
#   check_languages.sh EMULATOR WINEPREFIX DIST_BIN HELPER.exe TRACE_FOLDER
set -uo pipefail
emu=$1 prefix=$2 bin=$3 helper=$4 traces=$5
export WINEDEBUG=-all
mkdir -p "$traces"
root='HKCU\SOFTWARE\Tervalis\Morvantix-Pro'
trace_key='HKCU\SOFTWARE\DebugVexa\Morvantix.exe'
fail=0
check() {  # locale, Lang value or -, expected line, expected language number
  local locale=$1 lang=$2 line=$3 number=$4
  local trace=$traces/lang_${locale%%.*}_${lang}.txt
  rm -f "$trace" "$prefix"/drive_c/users/*/Documents/"Tervalis Morvantix Pro"/*.running
  "$emu" reg add "$trace_key" /v LogToFile /t REG_SZ /d "$("$emu" winepath -w "$trace" 2>/dev/null | tr -d '\r')" /f >/dev/null
  "$emu" reg add "$trace_key" /v TRACE /t REG_DWORD /d 4 /f >/dev/null
  "$emu" reg add "$root" /v LogErrorMessageBoxes /t REG_DWORD /d 0 /f >/dev/null
  if [ "$lang" = - ]; then "$emu" reg delete "$root" /v Lang /f >/dev/null 2>&1
  else "$emu" reg add "$root" /v Lang /t REG_SZ /d "$lang" /f >/dev/null; fi
  (cd "$bin" && LC_ALL=$locale "$emu" Morvantix.exe) &
  local program=$!
  "$emu" "$helper" >/dev/null
  local helper_rc=$?
  wait $program
  local what="LC_ALL=$locale Lang=$lang"
  [ $helper_rc -eq 0 ] || { echo "$what: the helper ended with $helper_rc" >&2; fail=1; }
  grep -q "$line" "$trace" || { echo "$what: no \"$line\" in the trace" >&2; fail=1; }
  grep -q "Registry Config .* lang $number" "$trace" || { echo "$what: not language $number" >&2; fail=1; }
}
check en_US.UTF-8 - "English Version" 9
check de_DE.UTF-8 - "Deutsche Version" 7
check fr_FR.UTF-8 - "Deutsche Version" 12
check de_DE.UTF-8 en "English Version" 9
check en_US.UTF-8 de "Deutsche Version" 7
# An empty value, which "Automatic" stored in earlier versions, follows the
# system's language too.
check en_US.UTF-8 "" "English Version" 9
check de_DE.UTF-8 "" "Deutsche Version" 7
"$emu" reg delete "$root" /v Lang /f >/dev/null 2>&1
"$emu" reg delete "$trace_key" /v LogToFile /f >/dev/null 2>&1
exit $fail
