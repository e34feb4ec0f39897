#!/usr/bin/env bash
# The engine binding, one process per case (the binding is once per
# process): each case runs the host from a folder of its own holding the
# host and the case's engine as mpv2engine.dll, and reads the state it
# prints. The good engine's six exports must be undecorated.
#   check_binding.sh HOST GOOD_ENGINE FAULT_ENGINE...
set -euo pipefail
host=$1 good=$2; shift 2
declare -A fault
for f in "$@"; do n=$(basename "$f" .dll); fault[${n#fault_engine_}]=$f; done
emu=${MVX_EMULATOR:?}
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail=0
say() { echo "FAIL $*"; fail=1; }

# case | engine beside the host (none: no engine) | preloaded engine | expected state
while IFS='|' read -r name beside preload state; do
  d=$tmp/$name; mkdir -p "$d"
  cp "$host" "$d/host.exe"
  src=none
  case $beside in good) src=$good ;; none) ;; *) src=${fault[$beside]} ;; esac
  [ "$src" = none ] || cp "$src" "$d/mpv2engine.dll"
  args=(--bind-only --trace "$d/trace.log")
  if [ "$preload" != none ]; then
    mkdir -p "$d/elsewhere"
    if [ "$preload" = good ]; then cp "$good" "$d/elsewhere/mpv2engine.dll"
    else cp "${fault[$preload]}" "$d/elsewhere/mpv2engine.dll"; fi
    args=(--preload "$d/elsewhere/mpv2engine.dll" "${args[@]}")
  fi
  out=$(cd "$d" && "$emu" "$d/host.exe" "${args[@]}" 2>/dev/null | tr -d '\r') || true
  grep -qx "bind $state" <<<"$out" || say "$name: expected bind $state, got: $out"
  if [ "$state" = 0 ]; then
    grep -q 'EncoderVersion from AX = 6002, from EncoderDLL = 6002,$' <(tr -d '\r' < "$d/trace.log") ||
      say "$name: no version line in the trace: $(cat "$d/trace.log" 2>/dev/null)"
  fi
done <<'TABLE'
no_engine|none|none|1
no_finish|no_finish|none|4
no_version|no_version|none|2
version3999|version3999|none|3
good|good|none|0
beside_wins_over_loaded|good|version3999|0
bare_name_when_none_beside|none|good|0
TABLE

# UnloadEncoder frees a good engine and the next filter binds again; a
# failed binding stays failed even once an engine could be found.
d=$tmp/rebind_good; mkdir -p "$d"; cp "$host" "$d/host.exe"; cp "$good" "$d/mpv2engine.dll"
out=$(cd "$d" && "$emu" "$d/host.exe" --bind-only --rebind - 2>/dev/null | tr -d '\r') || true
[ "$(tr '\n' ' ' <<<"$out")" = "bind 0 unloaded -1 loaded 0 rebind 0 " ] || say "rebind_good: $out"
d=$tmp/rebind_failed; mkdir -p "$d/elsewhere"; cp "$host" "$d/host.exe"; cp "$good" "$d/elsewhere/mpv2engine.dll"
out=$(cd "$d" && "$emu" "$d/host.exe" --bind-only --rebind "$d/elsewhere/mpv2engine.dll" 2>/dev/null | tr -d '\r') || true
[ "$(tr '\n' ' ' <<<"$out")" = "bind 1 unloaded 1 loaded 0 rebind 1 " ] || say "rebind_failed: $out"

# A good binding whose engine fails later: Init below 3940 stops the start,
# EncodeGop 2 is an error of the run.
for name in init3000 gop_error; do
  d=$tmp/run_$name; mkdir -p "$d"
  cp "$host" "$d/host.exe"; cp "${fault[$name]}" "$d/mpv2engine.dll"
  out=$(cd "$d" && "$emu" "$d/host.exe" --width 352 --height 288 --rate 25000 2>/dev/null | tr -d '\r') && rc=0 || rc=$?
  [ "$rc" = 1 ] || say "$name: host exit $rc, want 1: $out"
  case $name in
    init3000) grep -q 'too old or wrong mpv2engine.dll found! - 3000' <<<"$out" || say "$name: $out" ;;
    gop_error) grep -qx 'gop 2' <<<"$out" || say "$name: $out" ;;
  esac
done

names=$(i686-w64-mingw32-objdump -p "$good" | awk '/\[Ordinal\/Name Pointer\] Table/ { on = 1; next } on && /^\t\[/ { print $3 } on && !/^\t\[/ { on = 0 }' | sort | tr '\n' ' ')
[ "$names" = "mpv2engine_Cmd mpv2engine_DllVersion mpv2engine_Encode mpv2engine_EncodeGop mpv2engine_Finish mpv2engine_Init " ] ||
  say "exports of the engine: $names"
# The file version the program's diagnostics read.
strings -el "$good" | grep -qx '6, 0, 0, 2' || say "the engine has no FileVersion 6, 0, 0, 2"
[ $fail = 0 ] && echo ok
exit $fail
