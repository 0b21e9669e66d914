#!/usr/bin/env bash
# Fails when a source breaks one of the house rules (CONTRIBUTING.md):
#   1. Qt headers and the GUI backend's *_qt.h headers are included only inside platform/vcl/gui;
#   2. includes point down the layers (apps -> subsystems -> engine -> platform, and within the
#      platform layer rtl <- win <- comm, vcl/core <- vcl/gui);
#   3. a header whose opening line says it is internal ("Internal to ..." or "Private to ...") is
#      included only from its own folder, or from the test folder of that library
#      (tests/platform_win may use platform/win's).
# Prints every breach as "file: rule: include" and exits 1 if there is any.
set -euo pipefail
cd "$(dirname "$0")/.."

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -co --exclude-standard -- '*.cpp' '*.h' | grep -v '^build' >"${TMPDIR:-/tmp}/house_files.$$"
else
  find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' \
    >"${TMPDIR:-/tmp}/house_files.$$"
fi
list="${TMPDIR:-/tmp}/house_files.$$"
trap 'rm -f "$list"' EXIT

# Internal headers: their opening lines, then every include line of every file.
{
  while read -r f; do
    [[ "$f" == *.h ]] && printf 'FIRST\t%s\t%s\n' "$f" "$(head -n 1 "$f")"
  done <"$list"
  xargs -a "$list" grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]' | sed 's/:/\t/'
} | awk -F'\t' -v files="$(wc -l <"$list")" '
  function allowed(f,   app) {
    if (f ~ /^platform\/rtl\//) return "platform/rtl/"
    if (f ~ /^platform\/win\//) return "platform/rtl/ platform/win/"
    if (f ~ /^platform\/comm\//) return "platform/rtl/ platform/win/ platform/comm/"
    if (f ~ /^platform\/vcl\/core\//) return "platform/rtl/ platform/win/ platform/vcl/core/"
    if (f ~ /^platform\/vcl\/gui\//) return "platform/rtl/ platform/win/ platform/vcl/core/ platform/vcl/gui/"
    if (f ~ /^engine\/gui\//) return "platform/ engine/"
    if (f ~ /^engine\//) return "platform/rtl/ platform/win/ platform/comm/ platform/vcl/core/ engine/"
    if (f ~ /^transfer\/gui\//) return "platform/ engine/ transfer/"
    if (f ~ /^transfer\//) return "platform/rtl/ platform/win/ platform/comm/ platform/vcl/core/ engine/ transfer/"
    if (f ~ /^classicterm\//) return "platform/ engine/ classicterm/"
    if (f ~ /^termctl\//) return "platform/ engine/ termctl/"
    if (f ~ /^apps\//) { split(f, part, "/"); return "platform/ engine/ transfer/ classicterm/ termctl/ apps/" part[2] "/" }
    return "*"  # tests, bench, tools, fuzz: any layer
  }
  function dirname(p) { sub(/\/[^\/]*$/, "", p); return p }
  function breach(f, rule, what) { print f ": " rule ": " what; count++ }
  $1 == "FIRST" { if ($3 ~ /(Internal|Private) to/) internal[$2] = dirname($2); next }
  {
    f = $1; line = $2
    sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]+/, "", line)
    gui = (f ~ /^platform\/vcl\/gui\//)
    if (line ~ /^</) {
      name = line; sub(/^</, "", name); sub(/>.*/, "", name)
      if (!gui && name ~ /^(Q[A-Za-z]+|Qt[A-Za-z]*\/.*)$/) breach(f, "Qt outside platform/vcl/gui", name)
      next
    }
    name = line; sub(/^"/, "", name); sub(/".*/, "", name)
    if (!gui && name ~ /_qt\.h$/) breach(f, "GUI backend header outside platform/vcl/gui", name)
    ok = allowed(f)
    if (ok != "*" && name ~ /\//) {
      n = split(ok, prefixes, " "); good = 0
      for (i = 1; i <= n; i++) if (index(name, prefixes[i]) == 1) good = 1
      if (!good) breach(f, "include points up or sideways", name)
    }
    if (name in internal) {
      owner = internal[name]; dir = dirname(f)
      if (dir != owner) {
        tested = dir; sub(/^tests\//, "", tested); gsub(/_/, "/", tested)
        if (dir !~ /^tests\// || (index(owner, tested) != 1 && index(tested, owner) != 1))
          breach(f, "internal header of another folder", name)
      }
    }
  }
  END {
    if (count) { printf "check_house_rules: %d breach(es) of the house rules\n", count > "/dev/stderr"; exit 1 }
    printf "check_house_rules: %d files follow the house rules\n", files
  }'
