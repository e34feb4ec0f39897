# SDL2: the surface and pixel-format layer under SDL2_image, which loads the
# menu stills. A static library only; no test programs.
recipe sdl2
build_sdl2() {
  local src obj="$CACHE_ROOT/obj/sdl2"
  src=$(fetch_source libsdl2 "$CACHE_ROOT/src/libsdl2")
  apply_quilt "$src"
  rm -rf "$obj"
  cmake -S "$src" -B "$obj" -G Ninja $(cross_cmake_args) \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF -DSDL2_DISABLE_SDL2MAIN=ON
  cmake --build "$obj" -j"$JOBS"
  cmake --install "$obj"
}
