#!/usr/bin/env bash
# Prints the code map: one line per C++ source file of the repository, from its opening comment
# (the first sentence of the comment block the file opens with).
#   tools/codemap.sh [folder...]     (default: the whole tree)
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -- "${@:-.}" | grep -E '\.(cpp|h)$' | while read -r file; do
  summary="$(awk '
    /^\/\/ ?/ { sub(/^\/\/ ?/, ""); text = text (text == "" ? "" : " ") $0; next }
    { exit }
    END {
      # The first sentence (up to a full stop and a blank), cut at a word near 120 characters.
      if (match(text, /\. /)) text = substr(text, 1, RSTART)
      if (length(text) > 120) { text = substr(text, 1, 117); sub(/ [^ ]*$/, "", text); text = text "..." }
      print text
    }' "$file")"
  printf '%-56s %s\n' "$file" "${summary:-(no opening comment)}"
done
