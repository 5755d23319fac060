#!/usr/bin/env bash
# Loads tavirel-cli's bash completion as bash-completion would and checks
# what it offers for a few command lines. Skipped (status 77) where
# bash-completion is not installed.
#
#   check-completion.sh COMPLETION_FILE FILL_KEYWORD_LISTS
set -uo pipefail
main=/usr/share/bash-completion/bash_completion
[ -r "$main" ] || { echo "bash-completion is not installed: skipped"; exit 77; }
export LC_ALL=C
# shellcheck source=/dev/null
source "$main"
# shellcheck source=/dev/null
source "$1"
work=$(mktemp -d "${TMPDIR:-/tmp}/tavirel-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
printf '@KEYWORDS@' >"$work/keys.in"
"$2" "$work/keys.in" "$work/keys" || exit 1
keywords=$(wc -w <"$work/keys")
cd "$work" || exit 1
touch a.rtf B.RTF notes.txt settings.ini
mkdir out
failures=0

# The words as bash splits them (at "=" too); the last one is completed.
# Prints the sorted candidates on one line.
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  # "--margl=" is one word on the line.
  COMP_LINE="$*"
  COMP_LINE=${COMP_LINE// = /=}
  [[ $COMP_LINE == *' =' ]] && COMP_LINE="${COMP_LINE% =}="
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _tavirel_cli tavirel-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}" | sort | grep . | tr '\n' ' ' | sed 's/ $//'
}
expect() {
  local want=$1
  shift
  local got
  got=$(offered "$@")
  [ "$got" = "$want" ] || { echo "FAIL: tavirel-cli ${*:2}: expected '$want', got '$got'"; failures=$((failures + 1)); }
}

expect '--help --version apply assemble check show' tavirel-cli ''
expect 'document per-part' tavirel-cli assemble --page-numbers ''
expect 'apply assemble' tavirel-cli a
expect 'apply' tavirel-cli ap
expect '--jobs --json' tavirel-cli show --j
expect '' tavirel-cli show --in
expect '--in-place' tavirel-cli apply --in
expect '--margb= --margbsxn= --margins --margl= --marglsxn= --margr= --margrsxn= --margt= --margtsxn=' tavirel-cli apply --marg
expect '--deftab= --directory' tavirel-cli apply --d
expect '' tavirel-cli apply --margl = ''
expect 'B.RTF a.rtf out' tavirel-cli show ''
expect 'B.RTF a.rtf out' tavirel-cli apply a.rtf -o ''
expect 'out' tavirel-cli apply a.rtf -d ''
expect 'out settings.ini' tavirel-cli apply --settings ''
expect 'A3 A4 A5' tavirel-cli check --format A
expect 'landscape' tavirel-cli apply --orientation l
expect '--complete' tavirel-cli apply --comp
expect '--force --force-page' tavirel-cli apply --forc
expect '' tavirel-cli check --comp
expect '--mirror' tavirel-cli check --mir
touch -- -x.rtf
expect '-x.rtf' tavirel-cli apply -- -x
expect '' tavirel-cli frobnicate ''

# One --KEY= option per keyword of the table, and no other "=" option but --backup=.
[ "$(offered tavirel-cli apply - | tr ' ' '\n' | grep -c '=$')" = "$((keywords + 1))" ] ||
  { echo "FAIL: apply does not offer the $keywords --KEY= options and --backup="; failures=$((failures + 1)); }

if [ "$failures" -gt 0 ]; then
  echo "$failures completion check(s) failed"
  exit 1
fi
echo "completion checks passed"
