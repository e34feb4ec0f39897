# Application shell: its tests check the settings and playlist files with
# xmllint and take screenshots of the main window with ImageMagick's import.
ensure_packages libxml2-utils imagemagick
