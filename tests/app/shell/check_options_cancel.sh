#!/usr/bin/env bash
# The options saved before the options dialog opened and after it was
# cancelled: both well-formed XML (xmllint) and byte for byte the same.
set -euo pipefail
dir=$1/shell/dialogs/OptionsDialogTest_CancelLeavesTheSavedOptionsByteForByte
xmllint --noout "$dir/before.xml" "$dir/after.xml"
cmp "$dir/before.xml" "$dir/after.xml"
grep -q "<Options>" "$dir/before.xml"
echo "Options section unchanged by Cancel"
