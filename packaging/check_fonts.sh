#!/usr/bin/env bash
# Checks that font_packages.txt names where the faces the forms are shown in come from: every face
# that platform/vcl/gui/qt_bridge.cpp maps to (its first block of `constexpr const char* kName =
# "Face";` lines) is installed from a listed package or from a package that a listed one depends on
# (fonts-thai-tlwg is a set of one package per face, each a choice of two file formats).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v fc-list >/dev/null && command -v dpkg-query >/dev/null || { echo "needs fc-list and dpkg"; exit 77; }
listed="$(grep '^[a-z0-9]' packaging/font_packages.txt)"
# What the packages $@ depend on, each alternative a line.
depends_of() {
  for p in "$@"; do dpkg-query -W -f='${Depends}\n' "$p" 2>/dev/null || true; done |
    tr ',|' '\n\n' | sed 's/^ *//; s/[ (:].*//' | grep . || true
}
level1="$(depends_of $listed)"
allowed="$(printf '%s\n' "$listed" "$level1" "$(depends_of $level1)" | grep . | sort -u)"
faces="$(awk '/^constexpr const char\* k[A-Za-z]+ = "/ { f = 1; split($0, q, "\""); print q[2]; next } f { exit }' \
  platform/vcl/gui/qt_bridge.cpp)"
if [ -z "$faces" ]; then
  echo "check_fonts: no faces found in platform/vcl/gui/qt_bridge.cpp; teach this check where they are now" >&2
  exit 1
fi
# The font files those packages hold.
held="$(dpkg-query -L $allowed 2>/dev/null | grep -E '\.(ttf|otf|pfb|pcf(\.gz)?)$' | sort -u || true)"
failures=0
while read -r face; do
  files="$(fc-list ":family=$face" file | sed 's/: *$//' | sort -u)"
  if [ -z "$files" ]; then
    echo "check_fonts: the face $face is not installed (is its package in font_packages.txt and set up?)" >&2
    failures=$((failures + 1))
    continue
  fi
  from="$(comm -12 <(echo "$files") <(echo "$held"))"
  if [ -z "$from" ]; then
    echo "check_fonts: the face $face comes from $(head -n 1 <<<"$files") (and the like), which no package of font_packages.txt holds" >&2
    failures=$((failures + 1))
    continue
  fi
  echo "check_fonts: $face: $(wc -l <<<"$from") files from the listed packages"
done <<<"$faces"
exit $((failures > 0))
