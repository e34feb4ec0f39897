# Shared by the engine checks: runs the engine host under Wine from a folder
# holding it and the engine, as the filter's module folder would.
#   run_host NAME ARGS...   writes $out/NAME.log (stdout of the host)
emu=${MVX_EMULATOR:?}
fixture=${MVX_FIXTURE_DIR:?}/mp2vencode
in=$fixture/in
out=$fixture/out
mkdir -p "$out"
fail=0
say() { echo "FAIL $*"; fail=1; }

# A folder per check script: the checks run side by side, and a module
# replaced while another process runs it crashes that process.
host_dir=$out/host_$(basename "$0" .sh)
prepare_host() {
  mkdir -p "$host_dir"
  cp "$1" "$host_dir/host.exe"
  cp "$(dirname "$1")/../../../filters/mp2vencode/mpv2engine.dll" "$host_dir/mpv2engine.dll"
}
run_host() {
  local name=$1; shift
  (cd "$host_dir" && "$emu" "$host_dir/host.exe" "$@" 2>"$out/$name.err" | tr -d '\r' > "$out/$name.log")
}
# The value of KEY=VALUE in ffprobe's default output.
probe_value() { awk -F= -v k="$1" '$1 == k { print $2; exit }'; }
