# MPEG-2 encoder: the outside tools that judge the engine's streams (mplex
# from mjpegtools, vcdimager, dvdauthor and lsdvd take them onto discs),
# and python3 and g++ for the host-side readers and the PSNR tool.
ensure_packages mjpegtools vcdimager dvdauthor lsdvd python3 g++
