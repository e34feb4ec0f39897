#!/usr/bin/env bash
# host_checks.sh EMULATOR PROBE_EXE PREFIX: the probe creates a host filter
# and prints the processor flags plug-ins get; they match lscpu's (MMX, SSE,
# SSE2, integer SSE as SSE or AMD's MMX extensions, 3DNow! and its
# extensions), and the filter's parameters stand in the prefix's win.ini
# under [vdubwrap].
set -u
emu=$1 exe=$2 prefix=$3
rc=0
flags=$("$emu" "$exe" | tr -d '\r')
has() { lscpu | grep -i '^flags:' | tr ' ' '\n' | grep -qx "$1"; }
check() {  # bit name expected(0/1)
    local got=$(( (flags & $1) != 0 ? 1 : 0 ))
    [ "$got" = "$3" ] || { echo "flag $2: host says $got, lscpu says $3"; rc=1; }
}
expect() { if has "$1"; then echo 1; else echo 0; fi; }
[ $((flags & 3)) = 3 ] || { echo "CPUID and FPU bits missing: $flags"; rc=1; }
check 0x04 mmx "$(expect mmx)"
check 0x10 sse "$(expect sse)"
check 0x20 sse2 "$(expect sse2)"
isse=0; { has sse || has mmxext; } && isse=1
check 0x08 "integer sse" $isse
check 0x40 3dnow "$(expect 3dnow)"
check 0x80 3dnowext "$(expect 3dnowext)"
ini="$prefix/drive_c/windows/win.ini"
if ! grep -qi '^\[vdubwrap\]' "$ini" 2>/dev/null; then
    echo "no [vdubwrap] section in $ini"; rc=1
else
    sed -n '/^\[vdubwrap\]/,/^\[/p' "$ini" | grep -q '^Parameters1=' || { echo "no Parameters1 in [vdubwrap]"; rc=1; }
    sed -n '/^\[vdubwrap\]/,/^\[/p' "$ini" | grep -q '^Parameters2=' || { echo "no Parameters2 in [vdubwrap]"; rc=1; }
fi
[ $rc = 0 ] && echo "host checks ok (flags $flags)"
exit $rc
