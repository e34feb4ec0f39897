# Damage targets: readers that build for the host also run under clang's
# libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer (the
# runtimes are in libclang-rt-dev).
ensure_packages clang libclang-rt-dev
