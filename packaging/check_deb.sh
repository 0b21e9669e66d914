#!/usr/bin/env bash
# Checks the Debian package that `cpack -G DEB` made: what it declares (its name, and that it
# depends on Qt 6 Widgets and on every font package of font_packages.txt) and what it holds (the
# installed tree that check_install.sh checks, under /usr).
#   packaging/check_deb.sh PACKAGE.deb
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
deb="$1"
failures=0
fail() {
  echo "check_deb: $*" >&2
  failures=$((failures + 1))
}

dpkg-deb --info "$deb"
[ "$(dpkg-deb --field "$deb" Package)" = serial-suite ] || fail "the package is not called serial-suite"
depends="$(dpkg-deb --field "$deb" Depends)"
# Each dependency's bare name, one a line.
names="$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')"
for package in libqt6widgets6 $(grep '^[a-z0-9]' "$here/font_packages.txt"); do
  grep -qx "$package" <<<"$names" || fail "Depends lacks $package: $depends"
done

dpkg-deb --contents "$deb"
for path in ./usr/bin/tarvis ./usr/bin/quillet ./usr/bin/lumaro ./usr/bin/lumaro-board \
            ./usr/share/applications/tarvis.desktop ./usr/share/applications/quillet.desktop \
            ./usr/share/applications/lumaro.desktop ./usr/share/doc/serial-suite/README.md; do
  dpkg-deb --contents "$deb" | awk '{print $NF}' | grep -qx "$path" || fail "the package lacks $path"
done
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
bash "$here/check_install.sh" "$unpacked/usr" || fail "the unpacked package is not a whole suite"

((failures == 0)) && echo "check_deb: $deb declares and holds the suite"
exit $((failures > 0))
