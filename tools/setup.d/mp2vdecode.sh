# The decoder's test streams: mpeg2enc (mjpegtools) makes the dual-prime
# stream that ffmpeg's encoder cannot.
ensure_packages mjpegtools
