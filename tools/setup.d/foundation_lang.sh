# Foundation library: the language table of DVD stream languages is generated
# at build time from Debian's ISO 639-2 code list.
ensure_packages iso-codes
