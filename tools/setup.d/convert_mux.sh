# Multiplexer front end checks: vcdimager (with vcd-info) images the VCD and
# SVCD outputs, dvdauthor and lsdvd take the DVD output, bc and python3 do
# the check's arithmetic and parsing, mjpegtools' mplex is the benchmark's
# peer.
ensure_packages vcdimager dvdauthor lsdvd bc python3 mjpegtools
