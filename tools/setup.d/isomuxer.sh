# MP4 multiplexer: its files are read back by AtomicParsley (the box tree)
# and mkvmerge (track identification) beside ffprobe.
ensure_packages atomicparsley mkvtoolnix
