#!/usr/bin/env bash
# Checks that the README's lists of the keywords and of the paper formats,
# written by hand since the README is read where it is, are the tables':
# every keyword named as `\KEY`, every list of formats exactly the table's.
#
#   check-readme-lists.sh FILL_KEYWORD_LISTS README
set -euo pipefail
fill=$1
readme=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tavirel-readme.XXXXXX")
trap 'rm -rf "$work"' EXIT
printf '@KEYWORDS@\n@FORMAT_LIST@\n' >"$work/template"
"$fill" "$work/template" "$work/lists"
keys=$(sed -n 1p "$work/lists")
formats=$(sed -n 2p "$work/lists")
failures=0
for key in $keys; do
  if ! grep -qF "\`\\$key\`" "$readme"; then
    echo "FAIL: the README does not name \\$key"
    failures=1
  fi
done
# Each list of formats, joined across its line breaks.
while IFS= read -r list; do
  if [[ $list != "($formats)" ]]; then
    echo "FAIL: the README lists the formats as $list, the table as ($formats)"
    failures=1
  fi
done < <(tr '\n' ' ' <"$readme" | sed 's/  */ /g' | grep -o '(A3,[^)]*)')
[[ $failures -eq 0 ]] && echo "README lists agree with the tables"
exit "$failures"
