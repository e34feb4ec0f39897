#!/usr/bin/env bash
# Writes 200 random texts with their md5sum digests ("digest<TAB>text" per
# line); lengths cover the padding boundaries 55, 56 and 64.
set -eu
out=$1/md5_texts.txt
[ -s "$out" ] && exit 0
tmp=$(mktemp)
lengths=(0 1 54 55 56 57 63 64 65 119 120 127 128 129)
for i in $(seq 0 199); do
  if [ $i -lt ${#lengths[@]} ]; then n=${lengths[$i]}; else n=$(( (i * 37) % 300 )); fi
  text=$(head -c 2000 /dev/urandom | tr -dc 'A-Za-z0-9 !#$%&()*+,./:;<=>?@[]^_{|}~-' | head -c "$n")
  digest=$(printf '%s' "$text" | md5sum | cut -d' ' -f1)
  printf '%s\t%s\n' "$digest" "$text" >> "$tmp"
done
mv "$tmp" "$out"
