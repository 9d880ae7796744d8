#!/usr/bin/env bash
# Builds the Debian package build-deb/twinsift_<version>-<revision>_<arch>.deb (or into $BUILD_DIR),
# with the distribution's hardening flags (scripts/buildflags.sh).
# Install it with: sudo apt-get install ./build-deb/twinsift_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# A build of its own is a release build without the tests; a given build keeps its settings.
options=()
if [ -z "${BUILD_DIR:-}" ]; then options=(-DCMAKE_BUILD_TYPE=Release -DTWINSIFT_BUILD_TESTS=OFF); fi
build_dir=${BUILD_DIR:-$root/build-deb}
source "$root/scripts/buildflags.sh"
# The change log and the AppStream release are dated by the last commit, so the package repeats.
if commit_time=$(git -C "$root" log -1 --format=%ct 2>/dev/null); then export SOURCE_DATE_EPOCH=$commit_time; fi
# A packaged build leaves updating to the package manager: no update check, no updater.
cmake -S "$root" -B "$build_dir" -G Ninja "${options[@]}" "${buildflags[@]}" -DTWINSIFT_PACKAGED=ON "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" >&2
rm -f "$build_dir"/twinsift_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
ls "$build_dir"/twinsift_*.deb
