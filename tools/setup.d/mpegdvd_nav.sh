# DVD navigation: libdvdnav, whose play-through of authored discs the
# authoring checks run from a small host program (tests/app/mpegdvd/tools/mvx_dvdplay.c).
ensure_packages libdvdnav-dev
