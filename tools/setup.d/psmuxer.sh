# Program-stream multiplexer: its outputs are checked by dvdauthor, lsdvd
# and vcdimager (python3 walks the packs).
ensure_packages dvdauthor lsdvd vcdimager python3
