#!/usr/bin/env bash
# Rewrites #include "engine/<old>" to the engine's folder layout in the files given (or in every
# C++ source of the tree). Safe to run twice.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
files=("$@")
if ((${#files[@]} == 0)); then
  mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.cc')
fi
script=()
while read -r old new; do
  [[ -z "$old" || "$old" == \#* ]] && continue
  [[ "$old" == *.h ]] || continue
  script+=(-e "s|#include \"engine/${old}\"|#include \"engine/${new}\"|")
done <"$here/engine_moves.txt"
sed -i "${script[@]}" "${files[@]}"
