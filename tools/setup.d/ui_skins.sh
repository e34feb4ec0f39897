# UI framework: the skins' pictures are drawn at build time by a Python
# script from their description.
ensure_packages python3
