# Foundation library: xmllint checks the archive files that its tests save.
ensure_packages libxml2-utils
