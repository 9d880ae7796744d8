#!/usr/bin/env bash
# Builds the Debian package from the build in build/ (or $BUILD_DIR), installs it with dpkg,
# runs the installed twinsift-cli and removes the package again (a twinsift package installed
# before is replaced by this build and left installed). Without root or sudo it only builds.
# Switching the build to its packaged form recompiles one file; the everyday form is restored
# at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
can_install=true
if [ "$(id -u)" -ne 0 ] && ! sudo -n true 2>/dev/null; then can_install=false; fi

was_installed=false
if dpkg-query -W -f='${Status}' twinsift 2>/dev/null | grep -q "install ok installed"; then
  was_installed=true
fi
restore() {
  if [ "$was_installed" = false ] && [ "$can_install" = true ]; then "${sudo_cmd[@]}" dpkg -r twinsift >/dev/null 2>&1 || true; fi
  BUILD_DIR=$build_dir "$root/scripts/build.sh" >/dev/null
}
trap restore EXIT

deb=$(BUILD_DIR=$build_dir "$root/scripts/package.sh" | tail -n 1)
if [ "$can_install" = false ]; then
  echo "package $(basename "$deb") built; installing it needs root or sudo, so it was not tried" >&2
  exit 0
fi
"${sudo_cmd[@]}" dpkg -i "$deb"
for f in /usr/bin/twinsift /usr/bin/twinsift-cli /usr/share/applications/twinsift.desktop \
         /usr/share/man/man1/twinsift.1.gz /usr/share/man/man1/twinsift-cli.1.gz; do
  [ -e "$f" ] || { echo "the package did not install $f" >&2; exit 1; }
done
/usr/bin/twinsift-cli --help >/dev/null
echo "package $(basename "$deb") installed and ran"
