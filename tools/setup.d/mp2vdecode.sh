# The decoder's test streams: mpeg2enc (mjpegtools) makes the dual-prime
# stream that ffmpeg's encoder cannot, python3 writes the field-picture
# stream, and the host PSNR tool is built with g++; libmpeg2's mpeg2dec
# decodes every stream beside ffmpeg.
ensure_packages mjpegtools python3 g++ mpeg2dec
