#!/usr/bin/env bash
# Builds the Debian package build-deb/twinsift_<version>_<arch>.deb (or into $BUILD_DIR).
# Install it with: sudo apt-get install ./build-deb/twinsift_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build_dir=${BUILD_DIR:-$root/build-deb}
# A packaged build leaves updating to the package manager: no update check, no updater.
cmake -S "$root" -B "$build_dir" -G Ninja -DTWINSIFT_PACKAGED=ON "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" >&2
rm -f "$build_dir"/twinsift_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
ls "$build_dir"/twinsift_*.deb
