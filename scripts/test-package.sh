#!/usr/bin/env bash
# Builds the Debian package from the build in build/ (or $BUILD_DIR), holds it to lintian's rules
# and its AppStream metadata to appstreamcli's, installs it with dpkg, runs the installed
# commands and removes the package again (a twinsift package installed before is replaced by
# this build and left installed). Without root or sudo it only builds and checks.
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

# lintian at its pedantic level: every error, warning and pedantic remark that the package's
# override file (packaging/debian/lintian-overrides, each with its reason) does not answer fails
# the test, so the package stays clean. Informational tags are shown but pass.
lintian --pedantic --fail-on error,warning,pedantic --display-info "$deb"

# The AppStream metadata as software centres read it. --no-net: the screenshot's address is
# checked where it is published, not here.
staged=$(mktemp -d)
trap 'rm -rf "$staged"; restore' EXIT
dpkg-deb -x "$deb" "$staged"
metainfo=("$staged"/usr/share/metainfo/*.metainfo.xml)
appstreamcli validate --no-net --pedantic "${metainfo[@]}"

if [ "$can_install" = false ]; then
  echo "package $(basename "$deb") built; installing it needs root or sudo, so it was not tried" >&2
  exit 0
fi
"${sudo_cmd[@]}" dpkg -i "$deb"
app_id=$(basename "${metainfo[0]}" .metainfo.xml)
for f in /usr/bin/twinsift /usr/bin/twinsift-cli /usr/share/applications/"$app_id".desktop \
         /usr/share/metainfo/"$app_id".metainfo.xml /usr/share/doc/twinsift/copyright \
         /usr/share/doc/twinsift/changelog.Debian.gz \
         /usr/share/man/man1/twinsift.1.gz /usr/share/man/man1/twinsift-cli.1.gz; do
  [ -e "$f" ] || { echo "the package did not install $f" >&2; exit 1; }
done
# The window program answers --version without a display, and says the package's version.
version=$(dpkg-deb -f "$deb" Version)
said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/twinsift --version)
[ "$said" = "twinsift ${version%-*}" ] || { echo "twinsift --version said '$said', the package is $version" >&2; exit 1; }
usage=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/twinsift --help)
[[ $usage == "Usage: twinsift "* ]] || { echo "twinsift --help said '$usage'" >&2; exit 1; }
/usr/bin/twinsift-cli --help >/dev/null
said=$(/usr/bin/twinsift-cli --version)
[ "$said" = "twinsift-cli ${version%-*}" ] || { echo "twinsift-cli --version said '$said', the package is $version" >&2; exit 1; }
echo "package $(basename "$deb") passed lintian and appstreamcli, installed and ran"
