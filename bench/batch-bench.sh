#!/usr/bin/env bash
# Times a batch of small real documents rewritten in place by one
# `tavirel-cli apply --in-place -j N` against a shell loop calling
# `tavirel-cli apply FILE -o FILE --force` once per file, in the same run, on
# the same copies of the sample documents, and checks that the batch has at
# least 10x the loop's throughput and writes the same bytes.
#
#   bench/batch-bench.sh [--files N] [--jobs N] [--max-size BYTES] [--keep] [--no-deps]
#
#   --files N         documents in the batch (default 10000)
#   --jobs N          -j of the batch (default: every processor, nproc)
#   --max-size BYTES  largest sample document used (default 65536)
#   --keep            keep the temporary folder with the documents
#   --no-deps         do not run scripts/deps --bench first
#
# CORPUS_DIR (default src/engine/tests/data/corpus) holds the
# sample documents; BUILD_DIR (default build-bench) is the build folder; TMPDIR
# chooses where the copies are written. Each save is durable (fsync), in the
# loop as in the batch.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/common.sh"
build=${BUILD_DIR:-$root/build-bench}
corpus=${CORPUS_DIR:-$root/src/engine/tests/data/corpus}
files=10000
jobs=$(nproc)
max_size=65536
keep=0
deps=1
while [ $# -gt 0 ]; do
  case $1 in
    --files) files=${2:?--files needs a number}; shift ;;
    --jobs) jobs=${2:?--jobs needs a number}; shift ;;
    --max-size) max_size=${2:?--max-size needs a number}; shift ;;
    --keep) keep=1 ;;
    --no-deps) deps=0 ;;
    -h|--help) print_usage "$0"; exit 0 ;;
    *) echo "batch-bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

cd "$root"
build_bench "$build" "$deps" tavirel-cli
cli=$build/src/cli/tavirel-cli

work=$(mktemp -d "${TMPDIR:-/tmp}/tavirel-batch-bench.XXXXXX")
if [ "$keep" = 1 ]; then
  echo "Documents kept in $work"
else
  trap 'rm -rf "$work"' EXIT
fi
: >"$work/empty.ini"  # only the values given on the command line count
args=(--settings "$work/empty.ini" --paperw=11906 --paperh=16838 --margl=1418 --margr=1134 --margt=851
  --margb=794 --headery=28 --footery=400 --pgwsxn=11906 --pghsxn=16838 --marglsxn=1418 --margtsxn=851
  --margrsxn=1134 --margbsxn=794 --deftab=1134)

# The sample documents tavirel-cli can rewrite, up to the size limit.
samples=()
for doc in "$corpus"/*.rtf; do
  [ "$(stat -c %s "$doc")" -le "$max_size" ] || continue
  if "$cli" apply "$doc" -o "$work/probe.rtf" --force "${args[@]}" 2>/dev/null; then
    samples+=("$doc")
  fi
done
rm -f "$work/probe.rtf"
[ ${#samples[@]} -gt 0 ] || { echo "no usable sample document in $corpus" >&2; exit 1; }

# The same copies twice: one folder for the loop, one for the batch. tar
# makes them a round of samples at a time (a process per file would take
# longer than the benchmark itself).
names=()
bytes_per_round=0
for doc in "${samples[@]}"; do
  names+=("${doc##*/}")
  bytes_per_round=$((bytes_per_round + $(stat -c %s "$doc")))
done
tar -cf "$work/samples.tar" --mode=0644 -C "$corpus" "${names[@]}"
mkdir "$work/loop" "$work/batch"
made=0
for ((round = 0; made < files; round++)); do
  take=$((files - made < ${#names[@]} ? files - made : ${#names[@]}))
  printf -v prefix '%05d' "$round"
  tar -xf "$work/samples.tar" -C "$work/loop" --transform "s,^,$prefix-," "${names[@]:0:take}"
  made=$((made + take))
done
bytes=$(du -sb "$work/loop" | cut -f1)
cp -r "$work/loop/." "$work/batch/"
sync

load() { cut -d' ' -f1-3 /proc/loadavg; }
now_us() { echo "${EPOCHREALTIME/./}"; }
echo "tavirel-cli: $cli"
echo "machine: $(nproc) processors; load $(load)"
echo "documents: $files copies of ${#samples[@]} sample documents up to $max_size bytes, $((bytes / 1024)) KiB in all"
echo "(each round of samples is about $((bytes_per_round / 1024)) KiB)"

start=$(now_us)
"$cli" apply --in-place -j "$jobs" "${args[@]}" -- "$work"/batch/*.rtf
batch_us=$(($(now_us) - start))

start=$(now_us)
for doc in "$work"/loop/*.rtf; do
  "$cli" apply "$doc" -o "$doc" --force "${args[@]}"
done
loop_us=$(($(now_us) - start))
echo "load after: $(load)"

rate() { awk -v n="$files" -v us="$1" 'BEGIN { printf "%.0f", n / (us / 1e6) }'; }
seconds() { awk -v us="$1" 'BEGIN { printf "%.2f", us / 1e6 }'; }
ratio=$(awk -v a="$loop_us" -v b="$batch_us" 'BEGIN { printf "%.1f", a / b }')
printf '  %-44s %9s s  %7s files/s\n' "shell loop, one tavirel-cli apply per file" "$(seconds "$loop_us")" \
  "$(rate "$loop_us")"
printf '  %-44s %9s s  %7s files/s\n' "tavirel-cli apply --in-place -j $jobs" "$(seconds "$batch_us")" \
  "$(rate "$batch_us")"

failures=0
if diff -r -q "$work/loop" "$work/batch" >/dev/null; then
  echo "  output check: PASS (the batch wrote the same bytes as the loop)"
else
  echo "  output check: FAIL (the batch and the loop wrote different files)"
  failures=1
fi
if awk -v r="$ratio" 'BEGIN { exit !(r >= 10) }'; then
  echo "  batch throughput at least 10x the loop's: ${ratio}x PASS"
else
  echo "  batch throughput at least 10x the loop's: ${ratio}x FAIL"
  failures=$((failures + 1))
fi
exit "$failures"
