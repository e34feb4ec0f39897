#!/usr/bin/env bash
# check_registration.sh EMULATOR MODULE EXPORTS: regsvr32 of mp2vencode.ax
# leaves the filter's class, its InprocServer32 and its FilterData (merit
# 0x00200000) and both page classes; the video compressor category holds
# the filter; objdump lists every export the module owes its callers.
set -u
emu=$1 dll=$2 list=$3
rc=0
say() { echo "$*"; rc=1; }
win="Z:$(printf '%s' "$dll" | tr / '\\')"
"$emu" regsvr32 /s "$win" || say "regsvr32 failed"
clsid={EFD8A271-7391-11D4-8807-00E018A8539A}
"$emu" reg query "HKCR\\CLSID\\$clsid" 2>/dev/null | grep -q "Tervalis MPEG Video Encoder" || say "no filter class"
"$emu" reg query "HKCR\\CLSID\\$clsid\\InprocServer32" 2>/dev/null | grep -qi "mp2vencode.ax" || say "no InprocServer32"
for page in {EFD8A272-7391-11D4-8807-00E018A8539A} {8672BC3E-517D-4892-A79A-401992D621CC}; do
  "$emu" reg query "HKCR\\CLSID\\$page\\InprocServer32" 2>/dev/null | grep -qi "mp2vencode.ax" || say "page $page not registered"
done
# The filters' category holds it by class id, the compressors' by name.
for inst in "{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance\\$clsid" \
  "{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\Instance\\Tervalis MPEG Video Encoder"; do
  data=$("$emu" reg query "HKCR\\CLSID\\$inst" /v FilterData 2>/dev/null | tr -d '\r' | awk '/FilterData/ {print $3}')
  [ "${data:8:8}" = "00002000" ] || say "$inst: FilterData '$data' (want merit 0x00200000)"
done
exports=$(i686-w64-mingw32-objdump -p "$dll" | awk '/\[Ordinal\/Name Pointer\] Table/ {on = 1; next} on && NF == 0 {on = 0} on {print $NF}')
while read -r name; do
  case $name in
    vexaPumpOptions::vexaPumpOptions) pat='_ZN15vexaPumpOptionsC1EPKcS1_' ;;
    vexaPumpOptions::init) pat='_ZN15vexaPumpOptions4initEPKcS1_i' ;;
    vexaPumpOptions::loadOptions) pat='_ZN15vexaPumpOptions11loadOptionsEv' ;;
    vexaPumpOptions::saveOptions) pat='_ZN15vexaPumpOptions11saveOptionsEv' ;;
    vexaPumpOptions::operator=) pat='_ZN15vexaPumpOptionsaSERKS_' ;;
    InitVideoEncoderOptions) pat='_Z23InitVideoEncoderOptions' ;;
    *) pat=$name ;;
  esac
  grep -q "^$pat" <<<"$exports" || say "export missing: $name"
done < "$list"
[ $rc = 0 ] && echo "registration and exports ok ($(wc -l <<<"$exports") exports)"
exit $rc
