#!/usr/bin/env bash
# Times `tavirel-cli apply` (fifteen new values), also with --complete, on generated Windows-1252
# documents of 100 MB and 1 GB, side by side in the same run with
#   - minimal-rewrite: the least program that does the same job (read, find
#     the fifteen words, write with CR LF, fsync, rename), the yardstick;
#   - sed doing the same fifteen substitutions;
# (tavirel-cli and minimal-rewrite save durably: fsync then rename; sed's
# output is not flushed, so apply to /dev/null is shown beside it too)
# and measures the peak memory of apply, of `show`, and of opening the
# document as the window does. Every program is a new process, so its memory
# is fresh. Each writes a new file, and the disk is flushed before each run,
# so that no program pays for writing out what another left unflushed.
# Replacing a file costs more (the old one's blocks are freed), so the pair
# `apply --in-place` and `sed -i` is timed too, each on a fresh copy.
# Checks the targets:
#   apply within 1.3x of minimal-rewrite, at least 6x faster than sed,
#   apply at most 32 MB of memory at any size,
#   apply --complete within 1.3x of apply and at most 32 MB of memory,
#   opening as the window does at most the file's size plus 50 MB,
#   show within 1.1x of apply -o /dev/null: it reports every section, so it
#   reads the whole document as apply does, but writes nothing (the 10% is
#   for noise between two runs of the same reading).
# Then the dense document, ten million page words and nothing else
# ("{\rtf1 \margl1418 \margl1418 ... }", 110 MB), the worst case of the cost
# per word: apply --margl=1000 and apply --complete --margl=1000 each within
# 1.3x of minimal-rewrite changing the same words, in at most 32 MB.
#
#   bench/run-bench.sh [--runs N] [--no-huge] [--engine] [--keep] [--no-deps]
#
#   --runs N    runs of each command on 100 MB; the median counts (default 5;
#               the 1 GB document gets 3)
#   --no-huge   skip the 1 GB document (it needs ~3.5 GB of free disk)
#   --engine    also run engine_bench (the engine's steps on 20 MB in memory)
#   --keep      keep the temporary folder with the documents
#   --no-deps   do not run scripts/deps --bench first
#
# BUILD_DIR (default build-bench under the project root) is the build folder;
# TMPDIR chooses where the documents are written.
set -euo pipefail
export LC_ALL=C  # the documents are Windows-1252: bytes, not UTF-8, for sed

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/common.sh"
build=${BUILD_DIR:-$root/build-bench}
runs=5
huge=1
engine=0
keep=0
deps=1
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=${2:?--runs needs a number}; shift ;;
    --no-huge) huge=0 ;;
    --engine) engine=1 ;;
    --keep) keep=1 ;;
    --no-deps) deps=0 ;;
    -h|--help) print_usage "$0"; exit 0 ;;
    *) echo "run-bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

cd "$root"
targets=(tavirel-cli rtf-generator minimal-rewrite open-document)
[ "$engine" = 1 ] && targets+=(engine_bench)
build_bench "$build" "$deps" "${targets[@]}"

cli=$build/src/cli/tavirel-cli
generator=$build/bench/rtf-generator
minimal=$build/bench/minimal-rewrite
opener=$build/bench/open-document

work=$(mktemp -d "${TMPDIR:-/tmp}/tavirel-bench.XXXXXX")
if [ "$keep" = 1 ]; then echo "Documents kept in $work"; else trap 'rm -rf "$work"' EXIT; fi
: >"$work/empty.ini"  # no settings: only the values given on the command line count

# The fifteen keywords, the values the generated documents hold, and the A4
# values written instead.
keys=(paperw paperh margl margr margt margb headery footery pgwsxn pghsxn marglsxn margtsxn margrsxn margbsxn deftab)
old=(12240 15840 1800 1800 1440 1440 720 720 12240 15840 1800 1440 1800 1440 720)
new=(11906 16838 1418 1134 851 794 28 400 11906 16838 1418 851 1134 794 1134)
apply_args=(--force --settings "$work/empty.ini")
sed_args=()
minimal_args=()
for i in "${!keys[@]}"; do
  apply_args+=("--${keys[i]}=${new[i]}")
  sed_args+=(-e "s/\\\\${keys[i]}${old[i]}/\\\\${keys[i]}${new[i]}/g")
  minimal_args+=("${keys[i]}=${old[i]}=${new[i]}")
done

failures=0
declare -A samples rss median sizes

# measure LABEL OUTPUT COMMAND...: one run with standard output to OUTPUT
# (removed first), the disk flushed before; records the wall time (µs) and
# the peak memory (bytes).
measure() {
  local label=$1 output=$2 start end peak
  shift 2
  [ -c "$output" ] || rm -f "$output"  # never /dev/null itself, when run as root
  sync
  start=${EPOCHREALTIME/./}
  /usr/bin/time -f %M -o "$work/rss" "$@" >"$output"
  end=${EPOCHREALTIME/./}
  samples[$label]+="$((end - start)) "
  peak=$(($(tail -n 1 "$work/rss") * 1024))
  if [ "$peak" -gt "${rss[$label]:-0}" ]; then rss[$label]=$peak; fi
}
settle() {  # the median of a label's samples, in seconds
  median[$1]=$(tr ' ' '\n' <<<"${samples[$1]}" | sed '/^$/d' | sort -n |
    awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f", m / 1e6 }')
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
mb() { awk -v b="$1" 'BEGIN { printf "%.1f MB", b / 1e6 }'; }
verdict() {  # verdict VALUE OP LIMIT
  if awk -v v="$1" -v l="$3" "BEGIN { exit !(v $2 l) }"; then echo PASS; else echo FAIL; fi
}
load() { cut -d' ' -f1-3 /proc/loadavg; }

# bench NAME SIZE RUNS
bench() {
  local name=$1 size=$2 n=$3 doc="$work/$1.rtf" out="$work/$1.out.rtf" copy="$work/$1.copy.rtf" run in_place_differs=
  if [ "$(df --output=avail -B1 "$work" | tail -n 1)" -lt $((size * 9 / 2)) ]; then
    echo "$name: skipped, not enough free disk in $work"
    return 0
  fi
  "$generator" "$size" "$doc"
  sizes[$name]=$(stat -c %s "$doc")
  echo
  echo "== $name document: ${sizes[$name]} bytes, median of $n runs; load before: $(load)"
  # The commands take turns, so that a burst of other work hits each alike.
  for ((run = 0; run < n; run++)); do
    rm -f "$out" "$out.min"
    measure "$name/tavirel" /dev/null "$cli" apply "$doc" -o "$out" "${apply_args[@]}"
    measure "$name/null" /dev/null "$cli" apply "$doc" -o /dev/null "${apply_args[@]}"
    measure "$name/complete" /dev/null "$cli" apply --complete "$doc" -o "$out.complete" "${apply_args[@]}"
    measure "$name/minimal" /dev/null "$minimal" "$doc" "$out.min" "${minimal_args[@]}"
    measure "$name/sed" "$out.sed" sed "${sed_args[@]}" "$doc"
    measure "$name/show" "$work/shown" "$cli" show "$doc"
    measure "$name/open" /dev/null "$opener" "$doc"
    cp "$doc" "$copy"
    measure "$name/inplace" /dev/null "$cli" apply "$copy" --in-place "${apply_args[@]:1}"
    cmp -s "$copy" "$out" || in_place_differs=1
    cp "$doc" "$copy"
    measure "$name/sedi" /dev/null sed -i "${sed_args[@]}" "$copy"
  done
  rm -f "$copy"
  for label in tavirel null complete minimal sed show open inplace sedi; do settle "$name/$label"; done
  echo "   load after: $(load)"
  printf '  %-34s %9s   %s\n' command "wall (s)" "peak memory"
  for row in "tavirel:tavirel-cli apply" "null:tavirel-cli apply -o /dev/null" \
             "complete:tavirel-cli apply --complete" \
             "minimal:minimal-rewrite" "sed:sed, 15 substitutions" \
             "show:tavirel-cli show" "open:opening as the window does" \
             "inplace:tavirel-cli apply --in-place" "sedi:sed -i"; do
    printf '  %-34s %9s   %s\n' "${row#*:}" "${median[$name/${row%%:*}]}" "$(mb "${rss[$name/${row%%:*}]}")"
  done
  if cmp -s "$out" "$out.min" && cmp -s "$out" "$out.sed" && [ -z "$in_place_differs" ]; then
    echo "  output check: PASS (tavirel-cli, in place or not, minimal-rewrite and sed write the same bytes)"
  else
    echo "  output check: FAIL (the three outputs differ)"
    failures=$((failures + 1))
  fi
  rm -f "$out" "$out.min" "$out.sed" "$out.complete"
  [ "$keep" = 1 ] || rm -f "$doc"
}

# dense_bench WORDS RUNS: the document of nothing but page words.
dense_bench() {
  local words=$1 n=$2 doc="$work/dense.rtf" out="$work/dense.out.rtf" run
  "$generator" --dense "$words" "$doc"
  sizes[dense]=$(stat -c %s "$doc")
  echo
  echo "== dense document: $words words \\margl1418, ${sizes[dense]} bytes, median of $n runs; load before: $(load)"
  # apply's notes on the fourteen words the document lacks are not shown.
  for ((run = 0; run < n; run++)); do
    rm -f "$out" "$out.min" "$out.complete"
    measure dense/tavirel /dev/null "$cli" apply "$doc" -o "$out" --force --settings "$work/empty.ini" --margl=1000
    measure dense/complete /dev/null "$cli" apply --complete "$doc" -o "$out.complete" --force --settings "$work/empty.ini" --margl=1000
    measure dense/minimal /dev/null "$minimal" "$doc" "$out.min" margl=1418=1000
  done 2>/dev/null
  for label in tavirel complete minimal; do settle "dense/$label"; done
  echo "   load after: $(load)"
  printf '  %-34s %9s   %s\n' command "wall (s)" "peak memory"
  for row in "tavirel:tavirel-cli apply --margl=1000" "complete:tavirel-cli apply --complete --margl=1000" \
             "minimal:minimal-rewrite"; do
    printf '  %-34s %9s   %s\n' "${row#*:}" "${median[dense/${row%%:*}]}" "$(mb "${rss[dense/${row%%:*}]}")"
  done
  if cmp -s "$out" "$out.min"; then
    echo "  output check: PASS (tavirel-cli and minimal-rewrite write the same bytes)"
  else
    echo "  output check: FAIL (tavirel-cli and minimal-rewrite differ)"
    failures=$((failures + 1))
  fi
  rm -f "$out" "$out.min" "$out.complete"
  [ "$keep" = 1 ] || rm -f "$doc"
}

echo "machine: $(nproc) cores; $(uptime)"
bench 100MB 100000000 "$runs"
[ "$huge" = 1 ] && bench 1GB 1000000000 3
dense_bench 10000000 "$runs"

if [ "$engine" = 1 ]; then
  echo
  echo "== engine_bench (20 MB in memory); load: $(load)"
  "$build/bench/engine_bench"
fi

summary=$(
for name in 100MB 1GB; do
  [ -n "${median[$name/tavirel]:-}" ] || continue
  t=$(ratio "${median[$name/tavirel]}" "${median[$name/minimal]}")
  s=$(ratio "${median[$name/sed]}" "${median[$name/tavirel]}")
  m=$(awk -v b="${rss[$name/tavirel]}" 'BEGIN { printf "%.1f", b / 1e6 }')
  o=$(awk -v b="${rss[$name/open]}" -v f="${sizes[$name]}" 'BEGIN { printf "%.1f", (b - f) / 1e6 }')
  printf '  %-6s apply / minimal-rewrite <= 1.3:   %6sx  %s\n' "$name" "$t" "$(verdict "$t" '<=' 1.3)"
  printf '  %-6s sed / apply >= 6:                 %6sx  %s\n' "$name" "$s" "$(verdict "$s" '>=' 6)"
  printf '  %-6s (sed / apply -o /dev/null, neither durable: %sx)\n' "$name" "$(ratio "${median[$name/sed]}" "${median[$name/null]}")"
  printf '  %-6s (sed -i / apply --in-place, both replacing a file: %sx)\n' "$name" "$(ratio "${median[$name/sedi]}" "${median[$name/inplace]}")"
  printf '  %-6s apply peak memory <= 32 MB:      %6s MB  %s\n' "$name" "$m" "$(verdict "$m" '<=' 32)"
  c=$(ratio "${median[$name/complete]}" "${median[$name/tavirel]}")
  cm=$(awk -v b="${rss[$name/complete]}" 'BEGIN { printf "%.1f", b / 1e6 }')
  printf '  %-6s apply --complete / apply <= 1.3:  %6sx  %s\n' "$name" "$c" "$(verdict "$c" '<=' 1.3)"
  printf '  %-6s complete peak memory <= 32 MB:   %6s MB  %s\n' "$name" "$cm" "$(verdict "$cm" '<=' 32)"
  printf '  %-6s window open <= size + 50 MB:     %+6s MB  %s\n' "$name" "$o" "$(verdict "$o" '<=' 50)"
done
if [ -n "${median[dense/tavirel]:-}" ]; then
  t=$(ratio "${median[dense/tavirel]}" "${median[dense/minimal]}")
  c=$(ratio "${median[dense/complete]}" "${median[dense/minimal]}")
  m=$(awk -v a="${rss[dense/tavirel]}" -v b="${rss[dense/complete]}" 'BEGIN { printf "%.1f", (a > b ? a : b) / 1e6 }')
  printf '  dense  apply / minimal-rewrite <= 1.3:   %6sx  %s\n' "$t" "$(verdict "$t" '<=' 1.3)"
  printf '  dense  apply --complete / minimal <= 1.3: %5sx  %s\n' "$c" "$(verdict "$c" '<=' 1.3)"
  printf '  dense  peak memory <= 32 MB:           %6s MB  %s\n' "$m" "$(verdict "$m" '<=' 32)"
fi
for name in 100MB 1GB; do
  [ -n "${median[$name/show]:-}" ] || continue
  r=$(ratio "${median[$name/show]}" "${median[$name/null]}")
  printf '  %-6s show / apply -o /dev/null <= 1.1: %5sx  %s\n' "$name" "$r" "$(verdict "$r" '<=' 1.1)"
done
)
echo
echo "== Targets (load now: $(load))"
echo "$summary"
failures=$((failures + $(grep -c FAIL <<<"$summary" || true)))
if [ "$failures" -gt 0 ]; then
  echo "$failures target(s) or check(s) failed"
  exit 1
fi
echo "All targets met"
