#!/usr/bin/env bash
# Times `tavirel-cli apply` (fifteen new values) against sed doing the same
# fifteen substitutions and against cp, on generated documents of 10 MB and
# 100 MB, and checks the targets: at least 3x faster than sed, within 4x of
# cp, peak memory at most 3.5x the file size, time growing linearly.
#
#   bench/run-bench.sh [--huge] [--engine] [--runs N] [--keep]
#
#   --huge     also a 1 GB document (one run of each command; needs ~3.5 GB
#              of free disk in the temporary folder and ~4 GB of memory)
#   --engine   also build and run engine_bench (the engine's steps on 20 MB)
#   --runs N   runs per command; the best wall time counts (default 3)
#   --keep     keep the temporary folder with the documents
#   --no-deps  do not run scripts/deps --bench first
#
# BUILD_DIR (default build-bench under the project root) is the build folder;
# TMPDIR chooses where the documents are written.
#
# The save of tavirel-cli is durable (temporary file, fsync, rename), cp's is
# not, so the table also shows tavirel-cli with fsync made a no-op (a
# preloaded library), tavirel-cli writing to /dev/null, and cp followed by an
# fsync of its output (`sync FILE`). Fresh memory is costly to fault in on
# some machines (virtual machines above all), so it also shows tavirel-cli
# with glibc's malloc asking for transparent huge pages.
set -euo pipefail
export LC_ALL=C  # the documents are Windows-1252: bytes, not UTF-8, for sed

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
runs=3
huge=0
engine=0
keep=0
deps=1
while [ $# -gt 0 ]; do
  case $1 in
    --huge) huge=1 ;;
    --engine) engine=1 ;;
    --keep) keep=1 ;;
    --no-deps) deps=0 ;;
    --runs) runs=${2:?--runs needs a number}; shift ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
    *) echo "run-bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

cd "$root"
[ "$deps" = 0 ] || scripts/deps --bench
targets=(tavirel-cli rtf-generator tavirel_nofsync)
[ "$engine" = 1 ] && targets+=(engine_bench)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIREL_BUILD_APP=OFF \
  -DTAVIREL_BUILD_TESTS=OFF -DTAVIREL_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target "${targets[@]}" -j"$(nproc)"

cli=$build/src/cli/tavirel-cli
generator=$build/bench/rtf-generator
nofsync=$build/bench/libtavirel_nofsync.so

work=$(mktemp -d "${TMPDIR:-/tmp}/tavirel-bench.XXXXXX")
if [ "$keep" = 1 ]; then
  echo "Documents kept in $work"
else
  trap 'rm -rf "$work"' EXIT
fi
: >"$work/empty.ini"  # no settings: only the values given on the command line count

# The fifteen keywords, the values the generated document holds, and the A4
# values written instead.
keys=(paperw paperh margl margr margt margb headery footery pgwsxn pghsxn marglsxn margtsxn margrsxn margbsxn deftab)
old=(12240 15840 1800 1800 1440 1440 720 720 12240 15840 1800 1440 1800 1440 720)
new=(11906 16838 1418 1134 851 794 28 400 11906 16838 1418 851 1134 794 1134)
apply_args=(--force --settings "$work/empty.ini")
sed_args=()
for i in "${!keys[@]}"; do
  apply_args+=("--${keys[i]}=${new[i]}")
  sed_args+=(-e "s/\\\\${keys[i]}${old[i]}/\\\\${keys[i]}${new[i]}/g")
done

failures=0
declare -A seconds rss

# measure LABEL OUTPUT STDOUT COMMAND...: runs COMMAND once with its standard
# output sent to STDOUT, removing OUTPUT first; keeps the best wall time
# (seconds) and the highest peak resident memory (bytes) seen for LABEL.
declare -A best_us
measure() {
  local label=$1 output=$2 stdout=$3 start end elapsed peak
  shift 3
  rm -f "$output"
  start=${EPOCHREALTIME/./}
  /usr/bin/time -f %M -o "$work/rss" "$@" >"$stdout"
  end=${EPOCHREALTIME/./}
  elapsed=$((end - start))
  peak=$(($(tail -n 1 "$work/rss") * 1024))
  if [ -z "${best_us[$label]:-}" ] || [ "$elapsed" -lt "${best_us[$label]}" ]; then best_us[$label]=$elapsed; fi
  if [ "$peak" -gt "${rss[$label]:-0}" ]; then rss[$label]=$peak; fi
  seconds[$label]=$(awk -v us="${best_us[$label]}" 'BEGIN { printf "%.3f", us / 1e6 }')
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
megabytes() { awk -v b="$1" 'BEGIN { printf "%.1f MB", b / 1e6 }'; }
verdict() {  # verdict VALUE OP LIMIT
  if awk -v v="$1" -v l="$3" "BEGIN { exit !(v $2 l) }"; then echo PASS; else echo FAIL; fi
}
load() { cut -d' ' -f1-3 /proc/loadavg; }

# check_output DOC OUT SEDOUT: the rewritten document shows the new values and
# equals sed's output (the generated documents have only real control words).
check_output() {
  local doc=$1 out=$2 sedout=$3 shown expected='' i
  "$cli" apply "$doc" -o "$out" "${apply_args[@]}"
  shown=$("$cli" show "$out" | sed 's/ TWIPS.*//')
  for i in "${!keys[@]}"; do expected+="${keys[i]}"$'\t'"${new[i]}"$'\n'; done
  if [ "$shown"$'\n' != "$expected" ]; then
    echo "  output check: FAIL, tavirel-cli show gives:"; echo "$shown" | sed 's/^/    /'
    failures=$((failures + 1))
    return
  fi
  LC_ALL=C sed "${sed_args[@]}" "$doc" >"$sedout"
  if cmp -s "$out" "$sedout"; then
    echo "  output check: PASS (show gives the fifteen new values; identical to sed's output)"
  else
    echo "  output check: FAIL (show is right, but the output differs from sed's)"
    failures=$((failures + 1))
  fi
  rm -f "$out" "$sedout"
}

# bench NAME SIZE: generates a document and times every command on it.
bench() {
  local name=$1 size=$2 doc="$work/$1.rtf" out="$work/$1.out.rtf" bytes need avail
  need=$((size * 7 / 2))
  avail=$(df --output=avail -B1 "$work" | tail -n 1)
  if [ "$avail" -lt "$need" ]; then
    echo "$name: skipped, $(megabytes "$avail") free in $work, $(megabytes "$need") needed"
    return 1
  fi
  need=$((size * 5))  # room for a tool that misses the memory target
  avail=$(($(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo) * 1024))
  if [ "$avail" -lt "$need" ]; then
    echo "$name: skipped, $(megabytes "$avail") of memory available, $(megabytes "$need") needed"
    return 1
  fi
  "$generator" "$size" "$doc"
  bytes=$(stat -c %s "$doc")
  sizes[$name]=$bytes
  echo
  echo "== $name document: $bytes bytes, best of $runs runs; load before: $(load)"
  local run
  # The runs take turns, so that a burst of other work hits every command alike.
  for ((run = 0; run < runs; run++)); do
    measure "$name/tavirel" "$out" /dev/null "$cli" apply "$doc" -o "$out" "${apply_args[@]}"
    measure "$name/sed" "$out" "$out" sed "${sed_args[@]}" "$doc"
    measure "$name/cp" "$out" /dev/null cp "$doc" "$out"
    measure "$name/tavirel-nofsync" "$out" /dev/null env LD_PRELOAD="$nofsync" "$cli" apply "$doc" -o "$out" \
      "${apply_args[@]}"
    measure "$name/tavirel-null" "$out" /dev/null "$cli" apply "$doc" -o /dev/null "${apply_args[@]}"
    measure "$name/tavirel-thp" "$out" /dev/null env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 "$cli" apply "$doc" \
      -o "$out" "${apply_args[@]}"
    measure "$name/cp-sync" "$out" /dev/null sh -c 'cp "$1" "$2" && sync "$2"' sh "$doc" "$out"
  done
  rm -f "$out"
  echo "   load after: $(load)"
  printf '  %-38s %9s   %s\n' command "wall (s)" "peak memory"
  local row
  for row in "tavirel:tavirel-cli apply" "sed:sed, 15 substitutions" "cp:cp" \
             "tavirel-nofsync:tavirel-cli apply, fsync a no-op" "tavirel-null:tavirel-cli apply -o /dev/null" \
             "tavirel-thp:tavirel-cli apply, malloc huge pages" \
             "cp-sync:cp then sync OUTPUT"; do
    local key=${row%%:*}
    printf '  %-38s %9s   %s (%sx file)\n' "${row#*:}" "${seconds[$name/$key]}" \
      "$(megabytes "${rss[$name/$key]}")" "$(ratio "${rss[$name/$key]}" "$bytes")"
  done
  printf '  %-38s %s\n' "sed / tavirel-cli" "$(ratio "${seconds[$name/sed]}" "${seconds[$name/tavirel]}")x"
  printf '  %-38s %s\n' "tavirel-cli / cp" "$(ratio "${seconds[$name/tavirel]}" "${seconds[$name/cp]}")x"
  printf '  %-38s %s\n' "tavirel-cli no fsync / cp" "$(ratio "${seconds[$name/tavirel-nofsync]}" "${seconds[$name/cp]}")x"
  printf '  %-38s %s\n' "tavirel-cli / (cp + sync)" "$(ratio "${seconds[$name/tavirel]}" "${seconds[$name/cp-sync]}")x"
  check_output "$doc" "$out" "$work/$name.sed.rtf"
  [ "$keep" = 1 ] || rm -f "$doc"
}

# targets NAME: prints the verdicts for one document.
targets() {
  local name=$1 speed cp memory
  speed=$(ratio "${seconds[$name/sed]}" "${seconds[$name/tavirel]}")
  cp=$(ratio "${seconds[$name/tavirel]}" "${seconds[$name/cp]}")
  memory=$(ratio "${rss[$name/tavirel]}" "${sizes[$name]}")
  printf '  %-6s at least 3x faster than sed:  %6sx  %s\n' "$name" "$speed" "$(verdict "$speed" '>=' 3)"
  printf '  %-6s within 4x of cp:              %6sx  %s   (like for like, fsync a no-op: %sx)\n' "$name" "$cp" \
    "$(verdict "$cp" '<=' 4)" "$(ratio "${seconds[$name/tavirel-nofsync]}" "${seconds[$name/cp]}")"
  printf '  %-6s against cp + sync (both durable):  %6sx\n' "$name" "$(ratio "${seconds[$name/tavirel]}" "${seconds[$name/cp-sync]}")"
  printf '  %-6s peak memory <= 3.5x the file: %6sx  %s\n' "$name" "$memory" "$(verdict "$memory" '<=' 3.5)"
}

declare -A sizes
echo "tavirel-cli: $cli"
echo "machine: $(nproc) cores; $(uptime)"
bench 10MB 10000000
bench 100MB 100000000
if [ "$huge" = 1 ]; then
  saved_runs=$runs
  runs=1
  bench 1GB 1000000000 || true
  runs=$saved_runs
fi

if [ "$engine" = 1 ]; then
  echo
  echo "== engine_bench (20 MB in memory); load: $(load)"
  "$build/bench/engine_bench" --benchmark_min_time=1
fi

# The targets are set on the 100 MB document; the 10 MB one only shows how
# the time grows.
summary=$(
  targets 100MB
  growth=$(ratio "${seconds[100MB/tavirel]}" "${seconds[10MB/tavirel]}")
  printf '  linear growth, time 100MB / 10MB:    %6sx  %s   (sizes %sx)\n' "$growth" "$(verdict "$growth" '<=' 12)" \
    "$(ratio "${sizes[100MB]}" "${sizes[10MB]}")"
  if [ -n "${seconds[1GB/tavirel]:-}" ]; then
    targets 1GB
    growth=$(ratio "${seconds[1GB/tavirel]}" "${seconds[100MB/tavirel]}")
    printf '  linear growth, time 1GB / 100MB:     %6sx  %s\n' "$growth" "$(verdict "$growth" '<=' 12)"
  fi
)
echo
echo "== Targets (load now: $(load))"
echo "$summary"
# The verdicts ran in a subshell: count the FAILs they printed.
failures=$((failures + $(grep -c FAIL <<<"$summary" || true)))
if [ "$failures" -gt 0 ]; then
  echo "$failures target(s) or check(s) failed"
  exit 1
fi
echo "All targets met"
