#!/usr/bin/env bash
# Peak memory and time of every command on the documents that hold many
# sections or many page words, and the default mode on a 1 GB document whose
# first section's value changes at its very end (read ahead, it is settled
# by a second reading, never by a second write), beside cp of the same file.
#
#   bench/stream-bench.sh [SECTIONS] [WORDS] [--no-huge]
#
# SECTIONS (default 10M) "\sect x" sections, WORDS (default 10M) page words
# ("\margl1418 " each, rtf-generator --dense). Goals: every peak at most
# 32 MB; the late value within 1.3x of the same document without it.
# BUILD_DIR (default build) is the build folder; TMPDIR where the documents go.
set -euo pipefail
cd "$(dirname "$0")/.."
sections=${1:-10000000}
words=${2:-10000000}
huge=1
[ "${3:-}" = --no-huge ] && huge=0
build=${BUILD_DIR:-build}
cli="$build/src/cli/tavirel-cli"
generator="$build/bench/rtf-generator"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One line: what ran, seconds, peak KB.
measure() {
  local name=$1
  shift
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || true
  read -r seconds kb < <(tail -n 1 "$work/time")  # after "Command exited with non-zero status"
  printf '%-44s %8s s %8s KB\n' "$name" "$seconds" "$kb"
}

python3 - "$work/sections.rtf" "$sections" <<'PY'
import sys
with open(sys.argv[1], 'w') as f:
    f.write('{\\rtf1\\paperw12240\\paperh15840\\margl1440 ')
    for _ in range(int(sys.argv[2]) // 100000):
        f.write('\\sect x' * 100000)
    f.write('}')
PY
"$generator" --dense "$words" "$work/words.rtf" >/dev/null
for doc in sections words; do
  f="$work/$doc.rtf"
  echo "== $doc.rtf ($(stat -c %s "$f") bytes)"
  measure "show" "$cli" show "$f"
  measure "show --json" "$cli" show --json "$f"
  measure "check --margl=1000" "$cli" check --margl=1000 "$f"
  measure "apply --margl=1000" "$cli" apply "$f" -o "$work/out.rtf" --force --margl=1000
  measure "apply --complete --margl=1000" "$cli" apply --complete "$f" -o "$work/out.rtf" --force --margl=1000
  measure "apply --complete --format A4 --keep-text-block" "$cli" apply --complete --format A4 --keep-text-block \
    "$f" -o "$work/out.rtf" --force
done
rm -f "$work/sections.rtf" "$work/words.rtf" "$work/out.rtf"

if [ "$huge" = 1 ]; then
  python3 - "$work" <<'PY'
import sys
chunk = ('lorem ipsum dolor sit amet \\par\r\n' * 4000).encode()
for name, tail in (('plain.rtf', b''), ('late.rtf', b'\\margl1800 ')):
    with open(sys.argv[1] + '/' + name, 'wb') as f:
        f.write(b'{\\rtf1\\paperw12240\\margl1440 ')
        n = 0
        while n < 1000000000:
            f.write(chunk)
            n += len(chunk)
        f.write(tail + b'x}')
PY
  echo "== 1 GB, one section, \\margl1440 at its head (late.rtf: \\margl1800 at its end)"
  sync
  measure "cp plain.rtf" cp "$work/plain.rtf" "$work/copy.rtf"
  sync
  measure "apply plain.rtf --margl=1134" "$cli" apply "$work/plain.rtf" -o "$work/out.rtf" --force --margl=1134
  sync
  measure "apply late.rtf --margl=1134" "$cli" apply "$work/late.rtf" -o "$work/out.rtf" --force --margl=1134
fi
