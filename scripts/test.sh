#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build_dir=${BUILD_DIR:-$root/build}
# Window tests draw off screen and keep their settings and trash in a temporary home.
export QT_QPA_PLATFORM=offscreen
(cd "$build_dir" && ctest --output-on-failure -j"$(nproc)" --timeout 600)
# The Debian package, installed into this machine with dpkg and run from /usr/bin.
BUILD_DIR=$build_dir "$root/scripts/test-package.sh"
