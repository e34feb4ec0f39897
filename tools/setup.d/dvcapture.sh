# DV capture: mediainfo reads the recorded type-2 DV AVI files back beside
# ffprobe.
ensure_packages mediainfo
