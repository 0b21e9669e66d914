#!/usr/bin/env bash
# Checks an installed tree of the suite: the three programs and lumaro-board under bin/ with every
# library they need found, a desktop entry for each program that starts it and names no icon, and
# the README under share/doc/serial-suite/.
#   packaging/check_install.sh PREFIX        a tree made by cmake --install, or a package's usr/
#   packaging/check_install.sh --build DIR   installs the build folder DIR into a scratch prefix first
set -euo pipefail
if [ "${1:-}" = --build ]; then
  scratch="$(mktemp -d)"
  trap 'rm -rf "$scratch"' EXIT
  cmake --install "$2" --prefix "$scratch" >/dev/null
  set -- "$scratch"
fi
prefix="$1"
failures=0
fail() {
  echo "check_install: $*" >&2
  failures=$((failures + 1))
}

for program in tarvis quillet lumaro lumaro-board; do
  binary="$prefix/bin/$program"
  if [ ! -x "$binary" ]; then
    fail "no program bin/$program"
    continue
  fi
  missing="$(ldd "$binary" | grep 'not found' || true)"
  [ -z "$missing" ] || fail "bin/$program lacks libraries: $missing"
done

for program in tarvis quillet lumaro; do
  entry="$prefix/share/applications/$program.desktop"
  if [ ! -f "$entry" ]; then
    fail "no desktop entry share/applications/$program.desktop"
    continue
  fi
  grep -qx 'Type=Application' "$entry" || fail "$program.desktop is not an application entry"
  grep -qx "Exec=$program" "$entry" || fail "$program.desktop does not start $program"
  grep -q '^Icon=' "$entry" && fail "$program.desktop names an icon, and the programs carry none"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "$program.desktop is not a valid desktop entry"
  fi
done

[ -f "$prefix/share/doc/serial-suite/README.md" ] || fail "no share/doc/serial-suite/README.md"
# The pictures the README shows stand beside it.
for picture in $(grep -o 'docs/[a-z_0-9]*\.png' "$prefix/share/doc/serial-suite/README.md" 2>/dev/null | sort -u); do
  [ -f "$prefix/share/doc/serial-suite/$picture" ] || fail "the README shows $picture, which is not installed"
done

((failures == 0)) && echo "check_install: $prefix holds the suite"
exit $((failures > 0))
