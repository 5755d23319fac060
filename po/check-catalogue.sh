#!/usr/bin/env bash
# Checks that the English catalogue and the code agree: every French text the
# code passes to Tr, TrMark or TrView (or tr, or QCoreApplication::translate), and
# every text of the Designer forms not marked notr="true", has its English in
# po/en.po, and po/en.po has no entry that nothing uses.
#
#   po/check-catalogue.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/tavirel-catalogue.XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

cd "$source_dir"
find src -path '*/tests' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sort >"$work/sources"
# The forms' texts, as calls xgettext reads (uic passes them to translate()),
# each on its own line of the form so that the report names it.
find src -name '*.ui' | sort | while read -r form; do
  mkdir -p "$work/$(dirname "$form")"
  sed -e '/<string>[^<]*<\/string>/!{s/.*//;b}' -e 's|.*<string>\([^<]*\)</string>.*|\1|' \
    -e 's/&lt;/</g; s/&gt;/>/g; s/&quot;/"/g; s/&apos;/'"'"'/g; s/&amp;/\&/g' \
    -e 's/\\/\\\\/g; s/"/\\"/g; s/^\(.*\)$/Tr("\1");/' "$form" >"$work/$form"
  echo "$work/$form" >>"$work/sources"
done

xgettext --from-code=UTF-8 --language=C++ --keyword= --keyword=Tr --keyword=TrMark --keyword=TrView --keyword=tr \
  --keyword=translate:2 --no-wrap --package-name=Tavirel -f "$work/sources" -o "$work/used.pot"
[ -s "$work/used.pot" ] || { echo "FAIL: no text found in the sources"; exit 1; }

failures=0
msgcmp po/en.po "$work/used.pot" >"$work/report" 2>&1 || failures=1
# Each text the catalogue lacks, with where the code uses it.
while IFS= read -r line; do
  if [[ $line =~ ^$work/used.pot:([0-9]+):\ (.*) ]]; then
    at=${BASH_REMATCH[1]}
    echo "${BASH_REMATCH[2]}:"
    # The entry (a paragraph) holding that line, without its empty msgstr.
    awk -v at="$at" -v RS= '{ first = line + 1; line += split($0, rows, "\n") + 1 }
      first <= at && at < line { print; exit }' "$work/used.pot" | grep -v '^msgstr ""$' | sed "s|$work/||; s/^/    /"
  else
    echo "$line"
  fi
done <"$work/report"
if grep -q 'this message is not used' "$work/report"; then
  echo "FAIL: po/en.po has entries that no code uses (remove them)"
  failures=1
fi
if [ -n "$(msgattrib --only-fuzzy --no-wrap po/en.po)" ]; then
  echo "FAIL: po/en.po has fuzzy entries"
  failures=1
fi
if [ "$failures" -ne 0 ]; then
  echo "FAIL: po/en.po and the code disagree"
  exit 1
fi
echo "catalogue complete: $(grep -c '^msgid ' "$work/used.pot") texts"
