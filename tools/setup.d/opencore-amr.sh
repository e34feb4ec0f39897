# opencore-amr: the AMR-NB encoder and decoder that libavcodec wraps for the
# 3GP audio (Debian's own ffmpeg cannot encode AMR-NB). Static only.
recipe opencore-amr
build_opencore-amr() {
  local src obj="$CACHE_ROOT/obj/opencore-amr"
  src=$(fetch_source opencore-amr "$CACHE_ROOT/src/opencore-amr")
  apply_quilt "$src"
  rm -rf "$obj"; mkdir -p "$obj"; cd "$obj"
  "$src/configure" --host=i686-w64-mingw32 --prefix="$PREFIX" CC="$CC" CXX="$CXX" \
    --enable-static --disable-shared --disable-examples
  make -j"$JOBS"
  make install
}
