# libcdio (with libiso9660, which writes the data images) and libvcd, the
# VCD/SVCD image library of vcdimager, under the VCD image stand-in
# vexaBurnVCD.dll. Both are C libraries built with -mno-ms-bitfields: with
# MinGW's default bit-field layout libvcd's 2048-byte on-disc records come
# out larger and its size assertions abort. libvcd is the package's internal
# convenience library, so its archive and its headers are installed by hand
# (headers under include/libvcd/lib, where they find each other).
recipe libcdio
recipe libvcd libcdio

VCDIMAGE_CFLAGS="-O2 -mno-ms-bitfields"

build_libcdio() {
  local src obj="$CACHE_ROOT/obj/libcdio"
  # Debian's packaging tarball is gone from the archive: the orig tarball is
  # built as it stands.
  src=$(fetch_source libcdio "$CACHE_ROOT/src/libcdio")
  rm -rf "$obj"; mkdir -p "$obj"; cd "$obj"
  "$src/configure" --host=i686-w64-mingw32 CC="$CC" CFLAGS="$VCDIMAGE_CFLAGS" \
    --prefix="$PREFIX" --disable-shared --enable-static --disable-cxx \
    --disable-example-progs --disable-cpp-progs --without-cd-drive --without-cd-info \
    --without-cdda-player --without-cd-read --without-iso-info --without-iso-read \
    --disable-cddb --disable-vcd-info --disable-rock --without-versioned-libs
  make -j"$JOBS" -C lib
  make -C lib install
  make -C include install
  mkdir -p "$PREFIX/lib/pkgconfig"
  cp libcdio.pc libiso9660.pc "$PREFIX/lib/pkgconfig/"
}

build_libvcd() {
  local src obj="$CACHE_ROOT/obj/libvcd"
  src=$(fetch_source vcdimager "$CACHE_ROOT/src/vcdimager")
  apply_quilt "$src"
  rm -rf "$obj"; mkdir -p "$obj"; cd "$obj"
  PKG_CONFIG=pkg-config "$src/configure" --host=i686-w64-mingw32 CC="$CC" \
    CFLAGS="$VCDIMAGE_CFLAGS" --prefix="$PREFIX" --disable-shared --enable-static \
    --without-cli-frontend --without-xml-frontend --without-versioned-libs
  make -j"$JOBS" -C lib
  make -C lib install
  make -C include install
  cp lib/.libs/libvcd.a "$PREFIX/lib/"
  mkdir -p "$PREFIX/include/libvcd/lib"
  cp "$src"/lib/*.h "$PREFIX/include/libvcd/lib/"
}
