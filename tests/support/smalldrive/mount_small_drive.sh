#!/usr/bin/env bash
# Mounts a small tmpfs and maps it as drive S: in the test prefixes, so that
# Wine-side tests can fill a disk part way and watch a job run out of space.
# Without permission to mount, the reason goes into the reason file and the
# step still passes: the tests that need the drive skip with that reason.
#   mount_small_drive.sh MOUNT_DIR REASON_FILE SIZE_MB PREFIX...
set -u
mount_dir=$1 reason_file=$2 size_mb=$3
shift 3
mkdir -p "$(dirname "$reason_file")"
rm -f "$reason_file"

refuse() {
  printf '%s\n' "$*" > "$reason_file"
  echo "small drive: $*"
  exit 0
}

mkdir -p "$mount_dir" || refuse "cannot make the small drive's folder $mount_dir"
# A drive left mounted by an interrupted run starts again empty.
if mountpoint -q "$mount_dir"; then
  umount "$mount_dir" 2>/dev/null || umount -l "$mount_dir" 2>/dev/null
fi
if [ "$(id -u)" != 0 ]; then
  refuse "mounting a ${size_mb} MB tmpfs at $mount_dir needs root (running as $(id -un))"
fi
if ! out=$(mount -t tmpfs -o "size=${size_mb}m,mode=0777" mvx_small_drive "$mount_dir" 2>&1); then
  refuse "mounting a ${size_mb} MB tmpfs at $mount_dir failed: $out"
fi
for prefix in "$@"; do
  if [ -d "$prefix/dosdevices" ]; then
    ln -sfn "$mount_dir" "$prefix/dosdevices/s:"
  fi
done
echo "small drive: ${size_mb} MB tmpfs at $mount_dir is S: in $*"
