#!/usr/bin/env bash
# Fixtures of the program tests: copies of the program beside companion
# DLLs whose version resources are older or newer than it needs (made with
# windres), and an install tree whose skins folder lacks the English skin.
set -euo pipefail
fixtures=$1
dist=$2
out=$fixtures/shell
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo 'int __stdcall DllMainCRTStartup(void* m, unsigned long r, void* p) { (void)m; (void)r; (void)p; return 1; }' > "$work/entry.c"

make_dll() {  # folder, dll name, version "a, b, c, d"
  local folder=$1 name=$2 version=$3
  mkdir -p "$folder"
  cat > "$work/version.rc" <<RC
1 VERSIONINFO
FILEVERSION ${version}
PRODUCTVERSION ${version}
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904b0"
    BEGIN
      VALUE "FileVersion", "${version}"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
RC
  i686-w64-mingw32-windres "$work/version.rc" -O coff -o "$work/version.o"
  i686-w64-mingw32-gcc -shared -nostdlib -e _DllMainCRTStartup@12 -o "$folder/$name" "$work/entry.c" "$work/version.o"
  cp "$dist/bin/Morvantix.exe" "$folder/"
}

rm -rf "$out/versions"
make_dll "$out/versions/engine5" mpv2engine.dll "5, 0, 0, 1"
make_dll "$out/versions/engine10" mpv2engine.dll "10, 0, 0, 0"
make_dll "$out/versions/cut38" Snipwise.dll "3, 8, 0, 0"
make_dll "$out/versions/cut40" Snipwise.dll "4, 0, 0, 0"

rm -rf "$out/noenglish"
mkdir -p "$out/noenglish/bin" "$out/noenglish/skin"
cp -r "$dist/skin/german_pro_tv" "$out/noenglish/skin/"

# A skins folder whose only skin has another name: the skin engine finds it,
# and neither skin the program asks for loads.
rm -rf "$out/noskin"
mkdir -p "$out/noskin/bin" "$out/noskin/skin/blue"
cp "$dist/skin/english_pro_tv/skin.ini" "$out/noskin/skin/blue/"
