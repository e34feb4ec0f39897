# Media library smoke tests: the outside tools that judge what they write
# (ffprobe/ffmpeg come with the base packages).
ensure_packages dvdauthor lsdvd vcdimager
