# x264, the H.264 encoder behind libavcodec's libx264 and the MP4 output:
# a static 8-bit library with Windows threads, without its CLI and without
# the input and scaling back ends that would pull in other libraries.
recipe x264
build_x264() {
  local src obj="$CACHE_ROOT/obj/x264"
  src=$(fetch_source x264 "$CACHE_ROOT/src/x264")
  apply_quilt "$src"
  rm -rf "$obj"; mkdir -p "$obj"; cd "$obj"
  CC=$CC "$src/configure" --host=i686-w64-mingw32 --cross-prefix=i686-w64-mingw32- \
    --prefix="$PREFIX" --enable-static --disable-cli --enable-win32thread \
    --bit-depth=8 --disable-opencl --disable-lavf --disable-swscale \
    --disable-ffms --disable-gpac --disable-lsmash
  make -j"$JOBS"
  make install-lib-static
}
