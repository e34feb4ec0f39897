#!/usr/bin/env bash
# Takes drive S: out of the test prefixes and unmounts the small tmpfs.
#   unmount_small_drive.sh MOUNT_DIR PREFIX...
set -u
mount_dir=$1
shift
for prefix in "$@"; do
  link="$prefix/dosdevices/s:"
  if [ -L "$link" ] && [ "$(readlink "$link")" = "$mount_dir" ]; then
    rm -f "$link"
  fi
done
if mountpoint -q "$mount_dir"; then
  umount "$mount_dir" 2>/dev/null || umount -l "$mount_dir"
fi
rmdir "$mount_dir" 2>/dev/null
exit 0
