# SDL2_image: IMG_Load of the menu stills through its built-in loaders
# (stb_image for PNG and JPEG, its own BMP reader), so no image library has
# to be cross-built; the formats that would need one are off.
recipe sdl2-image sdl2
build_sdl2-image() {
  local src obj="$CACHE_ROOT/obj/sdl2-image"
  src=$(fetch_source libsdl2-image "$CACHE_ROOT/src/libsdl2-image")
  apply_quilt "$src"
  rm -rf "$obj"
  cmake -S "$src" -B "$obj" -G Ninja $(cross_cmake_args) -DCMAKE_PREFIX_PATH="$PREFIX" \
    -DBUILD_SHARED_LIBS=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF \
    -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=ON \
    -DSDL2IMAGE_BACKEND_WIC=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON -DSDL2IMAGE_BMP=ON \
    -DSDL2IMAGE_PNG_SAVE=OFF -DSDL2IMAGE_JPG_SAVE=OFF \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF
  cmake --build "$obj" -j"$JOBS"
  cmake --install "$obj"
}
