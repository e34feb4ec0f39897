#!/usr/bin/env bash
# override.sh EMULATOR PROGRAM.exe... : the named programs load a native
# wmvcore.dll (ours, beside them) in the emulator's prefix, and the
# platform's own when ours loads it by its path from the system folder.
set -u
emu=$1; shift
rc=0
for exe in "$@"; do
  "$emu" reg add "HKCU\\Software\\Wine\\AppDefaults\\$exe\\DllOverrides" /v wmvcore /t REG_SZ /d native,builtin /f \
    >/dev/null || { echo "FAILED to set the override for $exe" >&2; rc=1; }
done
exit $rc
