#!/usr/bin/env bash
# host_key.sh EMULATOR TEST.exe: runs the settings-key test from a copy of
# the test program named "MORVANTIX.EXE", so the decoder picks the key of
# that host (its file name decides).
set -u
emu=$1
exe=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$exe" "$dir/MORVANTIX.EXE"
out=$("$emu" "$dir/MORVANTIX.EXE" --gtest_filter='DecoderSettingsKey.ConstructorReadsTheDefaultKeyLaterReadsTheHosts' 2>&1)
echo "$out" | grep -E '^\[ *(OK|FAILED|SKIPPED) *\]|Failure|Expected|Which'
# Wine may lose exit codes: the verdict is read from the output.
grep -q '^\[       OK \] DecoderSettingsKey' <<<"$out"
