# FFmpeg's libraries, the codec and container engines behind the encoder,
# decoder and writer stand-ins: only the components listed here, statically,
# with x264 and opencore-amr (their recipes come first), Windows threads and
# nothing detected from the build machine. A later need adds its component
# to these lists.
recipe ffmpeg x264 opencore-amr

FFMPEG_ENCODERS=(mpeg1video mpeg2video mpeg4 libx264 mp2 ac3 aac libopencore_amrnb
                 wmv2 wmav2 rv10 rv20 pcm_s16le)
# The conversion sources: AVI, program and transport streams, MOV/MP4, WAV
# and ASF files.
FFMPEG_DECODERS=(mpeg1video mpeg2video mpeg4 h264 mp1 mp2 mp3 ac3 aac amrnb libopencore_amrnb
                 wmv2 wmav2 rv10 rv20 msmpeg4v1 msmpeg4v2 msmpeg4v3 rawvideo mjpeg dvvideo
                 'pcm_*')
FFMPEG_PARSERS=(mpegvideo mpeg4video h264 mpegaudio ac3 aac amr mjpeg dvaudio)
FFMPEG_MUXERS=(mpeg1system mpeg1vcd mpeg2svcd mpeg2dvd mpeg2vob mp4 tgp mov ipod psp asf rm avi amr
               mpeg1video mpeg2video m4v h264 mp2 mp3 ac3 adts rawvideo wav)
FFMPEG_DEMUXERS=(mpegps mpegts mpegvideo m4v h264 mp3 ac3 aac amr mov asf rm avi wav rawvideo
                 mjpeg dv)
FFMPEG_BSFS=(aac_adtstoasc h264_mp4toannexb mpeg4_unpack_bframes extract_extradata)

build_ffmpeg() {
  local src obj="$CACHE_ROOT/obj/ffmpeg" args=() c
  src=$(fetch_source ffmpeg "$CACHE_ROOT/src/ffmpeg")
  apply_quilt "$src"
  for c in "${FFMPEG_ENCODERS[@]}"; do args+=(--enable-encoder="$c"); done
  for c in "${FFMPEG_DECODERS[@]}"; do args+=(--enable-decoder="$c"); done
  for c in "${FFMPEG_PARSERS[@]}"; do args+=(--enable-parser="$c"); done
  for c in "${FFMPEG_MUXERS[@]}"; do args+=(--enable-muxer="$c"); done
  for c in "${FFMPEG_DEMUXERS[@]}"; do args+=(--enable-demuxer="$c"); done
  for c in "${FFMPEG_BSFS[@]}"; do args+=(--enable-bsf="$c"); done
  rm -rf "$obj"; mkdir -p "$obj"; cd "$obj"
  # --disable-everything drops the file protocol too, and opencore-amr is
  # found only through the extra flags (it has no .pc file).
  "$src/configure" --prefix="$PREFIX" --arch=x86 --target-os=mingw32 \
    --cross-prefix=i686-w64-mingw32- --cc="$CC" --cxx="$CXX" \
    --pkg-config=pkg-config --pkg-config-flags=--static \
    --extra-cflags="-I$PREFIX/include" --extra-ldflags="-L$PREFIX/lib" \
    --enable-static --disable-shared --disable-debug --disable-doc \
    --disable-everything --disable-programs --disable-network --disable-autodetect \
    --disable-avdevice --disable-avfilter --disable-postproc \
    --enable-w32threads --enable-gpl --enable-version3 \
    --enable-libx264 --enable-libopencore-amrnb --enable-protocol=file \
    --enable-swscale --enable-swresample "${args[@]}"
  make -j"$JOBS"
  make install
}
