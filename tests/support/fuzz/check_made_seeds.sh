#!/usr/bin/env bash
# A damage target run by hand (ctest sets MVX_FIXTURE_DIR itself, a person
# does not) makes its seeds of its own from the fixtures, instead of
# damaging empty inputs. Args: TOOLS_FUZZ TARGET
set -u
log=$(env -u MVX_FIXTURE_DIR bash "$1" --built "$2" 0 2>&1)
rc=$?
echo "$log"
[ $rc = 0 ] || { echo "the run failed ($rc)"; exit 1; }
if grep -q "made no seeds" <<<"$log"; then echo "the target made no seeds"; exit 1; fi
grep -q "^==fuzz== done: [1-9]" <<<"$log" || { echo "the run did not end"; exit 1; }
