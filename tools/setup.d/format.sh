# The layout check of changed sources (tools/format-check).
ensure_packages clang-format git
