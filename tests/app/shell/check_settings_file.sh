#!/usr/bin/env bash
# The settings file a normal exit wrote: a well-formed XML document whose
# "versionString" is 2.0.1, followed by the sections in their order (the
# convert module's among them).
set -euo pipefail
file=$MVX_FIXTURE_DIR/shell/settings.xml
[ -s "$file" ] || { echo "no settings file at $file" >&2; exit 1; }
xmllint --noout "$file"
[ "$(xmllint --xpath 'string(/Morvantix/versionString)' "$file")" = 2.0.1 ] || {
  echo "versionString is not 2.0.1" >&2; exit 1; }
order=$(xmllint --xpath '/Morvantix/*' "$file" | grep -o '<[A-Za-z]*' | sed 's/<//' | \
        grep -xE 'versionString|Options|playlist|ConvertModule|EditModule|Player' | tr '\n' ' ')
[ "$order" = "versionString Options playlist ConvertModule EditModule Player " ] || { echo "sections in the order: $order" >&2; exit 1; }
