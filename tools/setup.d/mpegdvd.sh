# DVD library: outside tools that make and check its test fixtures
# (dvdauthor builds a reference VIDEO_TS, lsdvd and the libdvdread checker
# read it back, genisoimage/xorriso/udftools inspect disc images).
ensure_packages dvdauthor lsdvd genisoimage xorriso udftools libdvdread-dev gcc libc6-dev
