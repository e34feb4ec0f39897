# Source filter tests: spumux (dvdauthor) puts sub-pictures into the DVD
# fixture, vcdimager images the (S)VCD streams that the CD-XA reader reads.
ensure_packages dvdauthor vcdimager python3
