#!/usr/bin/env bash
# registration.sh EMULATOR DLL OBJDUMP: the encoder's register/unregister
# cycle with its merit and page, its two pins and their output subtypes in
# FilterData, and the nine undecorated configuration and registry exports.
set -u
emu=$1 dll=$2 objdump=$3
here=$(cd "$(dirname "$0")" && pwd)
clsid=E6A3558A-932A-4720-97D6-DC5EDA03A3F7
rc=0
bash "$here/../../sizefast/registration_check.sh" "$emu" "$dll" $clsid "Tervalis MPEG Audio Encoder" \
    B784FF67-D529-43FC-8D07-0270C5C52B2F || rc=1
filter="HKCR\\CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance\\{$clsid}"
data=$("$emu" reg query "$filter" /v FilterData 2>/dev/null | tr -d '\r' | awk '/FilterData/ {print $3}' | tr A-F a-f)
[ "${data:16:8}" = "02000000" ] || { echo "FilterData does not hold two pins: '${data:16:8}'"; rc=1; }
for guid in 87eb36e44f52ce119f530020af0ba770 5000000000001000800000aa00389b71; do
    grep -q "$guid" <<<"$data" || { echo "output subtype $guid missing from FilterData"; rc=1; }
done
page="HKCR\\CLSID\\{B784FF67-D529-43FC-8D07-0270C5C52B2F}"
"$emu" reg query "$page" 2>/dev/null | grep -q "Tervalis Audio Encoder Property Page" ||
    { echo "page name missing"; rc=1; }
exports=$("$objdump" -p "$dll" | awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && NF==0 {on=0} on {print $NF}')
for name in vexaPeg_GetConfigValue vexaPeg_SetConfigValue vexaPeg_GetConfigString vexaPeg_SetConfigString \
    vexaPeg_SetAppKey getRegistryKeyInt getRegistryKeyString setRegistryKeyInt setRegistryKeyString; do
    grep -qx "$name" <<<"$exports" || { echo "export $name missing (exports: $(echo $exports))"; rc=1; }
done
[ $rc = 0 ] && echo "encoder registration and exports ok"
exit $rc
