#!/usr/bin/env bash
# Installs what is needed, builds, and starts Twinsift.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" >/dev/null
build_dir=${BUILD_DIR:-$root/build}
if [ -x "$build_dir/src/app/Twinsift" ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Twinsift is a window program and no display was found (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
    echo "Start it from a desktop session, or under Xvfb: xvfb-run scripts/run.sh" >&2
    exit 1
  fi
  exec "$build_dir/src/app/Twinsift"
fi
# Until the window program is built, the command-line front stands in for it.
exec "$build_dir/src/cli/twinsift-cli" "${@:-$HOME}"
