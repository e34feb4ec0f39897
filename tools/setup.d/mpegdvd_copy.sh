# DVD title quick copy: dvdbackup is the peer of its benchmark.
ensure_packages dvdbackup
