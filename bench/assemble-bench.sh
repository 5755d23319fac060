#!/usr/bin/env bash
# Times `tavirel-cli assemble` joining many generated report parts against
# `cat` writing the same bytes (and flushing them to disk, as assemble does),
# in the same run, and checks that assemble
# takes at most 3x the time of cat and stays under 64 MiB peak memory.
#
#   bench/assemble-bench.sh [--parts N] [--size SIZE] [--keep] [--no-deps] [--cli PATH]
#
#   --parts N     parts joined (default 400)
#   --size SIZE   size of each part, as rtf-generator reads it (default 250k)
#   --keep        keep the temporary folder with the parts
#   --no-deps     do not run scripts/deps --bench first
#   --cli PATH    time this tavirel-cli (and its build's rtf-generator)
#                 instead of building both in BUILD_DIR
#
# BUILD_DIR (default build-bench) is the build folder; TMPDIR chooses where
# the parts are written. Eight different parts are generated, then copied.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/common.sh"
build=${BUILD_DIR:-$root/build-bench}
parts=400
size=250k
keep=0
deps=1
cli=
while [ $# -gt 0 ]; do
  case $1 in
    --parts) parts=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --no-deps) deps=0; shift ;;
    --cli) cli=$2; shift 2 ;;
    -h | --help) print_usage "$0"; exit 0 ;;
    *) echo "assemble-bench: unknown argument: $1" >&2; exit 2 ;;
  esac
done

cd "$root"
if [ -z "$cli" ]; then
  build_bench "$build" "$deps" tavirel-cli rtf-generator
  cli=$build/src/cli/tavirel-cli
  generator=$build/bench/rtf-generator
else
  generator=$(dirname "$cli")/../../bench/rtf-generator
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tavirel-assemble-bench.XXXXXX")
[ "$keep" = 1 ] || trap 'rm -rf "$work"' EXIT

for seed in 1 2 3 4 5 6 7 8; do
  "$generator" "$size" "$work/seed$seed.rtf" --seed "$seed"
done
: >"$work/list"
for ((i = 0; i < parts; i++)); do
  cp "$work/seed$((i % 8 + 1)).rtf" "$work/part$i.rtf"
  echo "$work/part$i.rtf" >>"$work/list"
done

# seconds and peak kilobytes of a command, from GNU time.
measure() {
  local report=$work/time
  /usr/bin/time -f '%e %M' -o "$report" "$@" >/dev/null
  cat "$report"
}
sync
# assemble's output is durable (flushed to disk before it replaces the
# target), so cat's is too: sync FILE flushes it.
read -r cat_seconds cat_kb < <(measure sh -c 'xargs cat <"$1" >"$2" && sync "$2"' sh "$work/list" "$work/cat.rtf")
read -r asm_seconds asm_kb < <(measure "$cli" assemble --files-from "$work/list" -o "$work/assembled.rtf" --force)
bytes=$(stat -c %s "$work/assembled.rtf")
echo "parts: $parts x $size, assembled: $bytes bytes"
echo "cat+sync: ${cat_seconds}s, ${cat_kb} KiB peak"
echo "assemble: ${asm_seconds}s, ${asm_kb} KiB peak"
awk -v a="$asm_seconds" -v c="$cat_seconds" -v m="$asm_kb" 'BEGIN {
  ratio = c > 0 ? a / c : 0
  printf "ratio: %.2f (target <= 3), memory: %.1f MiB (target < 64)\n", ratio, m / 1024
  exit !(ratio <= 3 && m < 64 * 1024)
}'
