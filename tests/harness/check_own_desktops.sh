#!/usr/bin/env bash
# Window tests run side by side, each on a desktop of its own: holders
# started at once through the emulator keep their foreground, focus and
# cursor, each in a Wine desktop and on a display no other has, which a
# program it starts shares; the exit code comes through, and each display
# ends with its test. Args: EMULATOR HOLDER.exe WORK_DIR
set -u
emulator=$1 holder=$2 work=$3
rm -rf "$work"; mkdir -p "$work"
fail=0
for i in 1 2 3; do
  MVX_OWN_DESKTOP=1 "$emulator" "$holder" 3 $((100 * i)) $((80 * i)) >"$work/holder$i" 2>&1 &
  eval "pid$i=$!"
done
# Each holder's X server, while it runs (a child of its emulator).
for i in 1 2 3; do
  eval "pid=\$pid$i"; server=
  while [ -z "$server" ] && kill -0 "$pid" 2>/dev/null; do
    server=$(pgrep -P "$pid" -x Xvfb) || sleep 0.1
  done
  eval "server$i=\$server"
done
desktops= displays=
for i in 1 2 3; do
  eval "wait \$pid$i"; rc=$?
  line=$(grep '^desktop=' "$work/holder$i")
  echo "holder $i: ${line:-no report} (exit $rc)"
  [ $rc = 0 ] || { cat "$work/holder$i"; fail=1; }
  desktop=$(sed -n 's/.*desktop=\([^ ]*\).*/\1/p' <<<"$line")
  display=$(sed -n 's/.*display=\([^ ]*\).*/\1/p' <<<"$line")
  child=$(sed -n 's/.*child=\([^ ]*\).*/\1/p' <<<"$line")
  [ -n "$desktop" ] && [ "$desktop" != Default ] || { echo "holder $i ran in the shared desktop"; fail=1; }
  [ "$child" = "$desktop" ] || { echo "holder $i: its program ran in '$child', not '$desktop'"; fail=1; }
  case " $desktops " in *" $desktop "*) echo "holder $i shares desktop $desktop"; fail=1 ;; esac
  case " $displays " in *" $display "*) echo "holder $i shares display $display"; fail=1 ;; esac
  desktops+=" $desktop" displays+=" $display"
  eval "server=\$server$i"
  [ -n "$server" ] || { echo "holder $i had no X server of its own"; fail=1; }
  [ -z "$server" ] || ! kill -0 "$server" 2>/dev/null || { echo "display $display outlived its test"; fail=1; }
done
MVX_OWN_DESKTOP=1 "$emulator" "$holder" exit 7; rc=$?
[ $rc = 7 ] || { echo "the launcher gave exit code $rc for 7"; fail=1; }
exit $fail
