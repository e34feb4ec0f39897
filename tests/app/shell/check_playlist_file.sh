#!/usr/bin/env bash
# The playlist file the player mode saved: well-formed, with its version tag.
set -euo pipefail
file=$MVX_FIXTURE_DIR/shell/playlist.pro.qzpl
xmllint --noout "$file"
[ "$(xmllint --xpath 'string(/Morvantix/VersionTag)' "$file")" = QZPL_PRO_201 ] || {
  echo "VersionTag is not QZPL_PRO_201" >&2; exit 1; }
