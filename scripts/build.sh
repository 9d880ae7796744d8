#!/usr/bin/env bash
# Configures and builds the project into build/ (or $BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
source "$root/scripts/buildflags.sh"
# The everyday build; scripts/package.sh switches a build to its packaged form.
cmake -S "$root" -B "$build_dir" -G Ninja "${buildflags[@]}" -DTWINSIFT_WERROR=$werror -DTWINSIFT_PACKAGED=OFF "$@"
cmake --build "$build_dir" -j"$(nproc)"
