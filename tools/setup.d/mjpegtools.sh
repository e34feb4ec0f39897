# mplex, the multiplexer library of mjpegtools, with the five utility files it
# needs, compiled here: the package's own make stops in code mplex does not
# use, and its configure runs only for config.h. The C files get
# -fexceptions, so that a C++ exception thrown by a log handler unwinds
# through them. The library is taken as it stands.
recipe mplex
MPLEX_UTILS=(mjpeg_logging mpegconsts mpegtimecode yuv4mpeg yuv4mpeg_ratio)
MPLEX_SOURCES=(ac3strm_in audiostrm_out bits decodebufmodel dtsstrm_in inputstrm interact
               lpcmstrm_in mpastrm_in multiplexor padstrm stillsstream stream_params systems
               videostrm_in videostrm_out subpstream)
MPLEX_UTIL_HEADERS=(format_codes.h mjpeg_logging.h mjpeg_types.h mpegconsts.h mpegtimecode.h yuv4mpeg.h)

# Runs a compile in the background, at most $JOBS at once; a failed one
# fails the recipe when it is waited for.
mplex_compile() {
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n; done
  "$@" &
}

build_mplex() {
  local src obj="$CACHE_ROOT/obj/mplex" f inc="$PREFIX/include/mjpegtools"
  src=$(fetch_source mjpegtools "$CACHE_ROOT/src/mjpegtools")
  # Debian's packaging tarball is missing: configure still lists the two
  # files it would bring.
  mkdir -p "$src/debian"; touch "$src/debian/Makefile.in" "$src/debian/control.in"
  rm -rf "$obj"; mkdir -p "$obj"; cd "$obj"
  # libjpeg is demanded by configure but never used by mplex.
  "$src/configure" --host=i686-w64-mingw32 CC="$CC" CXX="$CXX" \
    ac_cv_lib_jpeg_jpeg_start_compress=yes ac_cv_header_jpeglib_h=yes \
    --disable-simd-accel --without-x --without-gtk --without-libdv --without-libpng \
    --without-libsdl --without-libquicktime --without-dga --without-v4l
  local cflags=(-O2 -DHAVE_CONFIG_H -I"$obj" -I"$src" -I"$src/utils")
  for f in "${MPLEX_UTILS[@]}"; do
    mplex_compile $CC "${cflags[@]}" -fexceptions -c "$src/utils/$f.c" -o "$f.o"
  done
  for f in "${MPLEX_SOURCES[@]}"; do
    mplex_compile $CXX "${cflags[@]}" -std=gnu++11 -c "$src/mplex/$f.cpp" -o "$f.o"
  done
  local pid; for pid in $(jobs -p); do wait "$pid"; done
  mkdir -p "$PREFIX/lib" "$inc/mplex"
  rm -f "$PREFIX/lib/libmplex2.a" "$PREFIX/lib/libmjpegutils.a"
  $AR rcs "$PREFIX/lib/libmjpegutils.a" "${MPLEX_UTILS[@]/%/.o}"
  $AR rcs "$PREFIX/lib/libmplex2.a" "${MPLEX_SOURCES[@]/%/.o}"
  for f in "${MPLEX_UTIL_HEADERS[@]}"; do cp "$src/utils/$f" "$inc/"; done
  cp "$src"/mplex/*.hpp "$inc/mplex/"
  cp "$obj/config.h" "$inc/"
}
