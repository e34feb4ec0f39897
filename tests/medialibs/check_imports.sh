#!/usr/bin/env bash
# The smoke exes link every media library statically: the DLLs they import
# are Windows' own, never a library's or the MinGW runtime's.
set -euo pipefail
system='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|msvcrt|bcrypt|winmm|imm32|version|setupapi|shlwapi|comctl32|comdlg32|ws2_32|api-ms-win-.*)\.dll$'
fail=0
for exe in "$@"; do
  dlls=$(i686-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ { print tolower($3) }')
  [ -n "$dlls" ] || { echo "FAIL $(basename "$exe"): no imports read"; fail=1; continue; }
  other=$(grep -Ev "$system" <<<"$dlls" || true)
  [ -z "$other" ] || { echo "FAIL $(basename "$exe") imports: $(echo $other)"; fail=1; }
done
[ $fail = 0 ] && echo "ok: $# exes"
exit $fail
