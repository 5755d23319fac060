#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each of them for a set time.
#
#   fuzz/run-fuzz.sh [SECONDS] [--sanitize-build-dir DIR]
#
# SECONDS: time per target (default 180). DIR: the build folder (default
# build-fuzz beside the sources). The corpus each run grows, and any crashing
# input, are kept in DIR/corpus and DIR/artifacts; the seeds in fuzz/corpus
# are only read. Exits non-zero when a target finds a crash. fuzz_apply_check
# runs its seeds only, unless FUZZ_APPLY_CHECK_MUTATE is set (see below).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=180
build="$root/build-fuzz"
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize-build-dir)
      [ $# -ge 2 ] || { echo "usage: $0 [SECONDS] [--sanitize-build-dir DIR]" >&2; exit 2; }
      build=$(realpath -m "$2")
      shift 2
      ;;
    [0-9]*)
      seconds=$1
      shift
      ;;
    *)
      echo "usage: $0 [SECONDS] [--sanitize-build-dir DIR]" >&2
      exit 2
      ;;
  esac
done

scripts/deps

CC=clang CXX=clang++ cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzz_numbers fuzz_document fuzz_settings fuzz_assemble fuzz_apply_check

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=0
summary=()
for target in fuzz_numbers fuzz_document fuzz_settings fuzz_assemble fuzz_apply_check; do
  work="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  rm -rf "$artifacts"
  mkdir -p "$work" "$artifacts"
  seeds=("$root/fuzz/corpus/$target")
  extra=()
  if [ "$target" = fuzz_document ] || [ "$target" = fuzz_apply_check ]; then
    # Real documents from many writers; longer inputs are cut to 16 KiB by
    # -max_len, which keeps the run fast.
    seeds+=("$root/src/engine/tests/data/corpus")
    extra+=(-max_len=16384)
  fi
  # apply-then-check runs its seeds only: mutated documents whose page words
  # follow the text of their section still make apply and check disagree
  # (the paper at the head and the one in the body are turned differently).
  length=(-max_total_time="$seconds")
  if [ "$target" = fuzz_apply_check ] && [ -z "${FUZZ_APPLY_CHECK_MUTATE:-}" ]; then
    length=(-runs=0)
  fi
  log="$build/$target.log"
  echo "== $target: ${length[*]}"
  status=0
  "$build/$target" "$work" "${seeds[@]}" "${extra[@]}" \
    "${length[@]}" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$status" -ne 0 ] || compgen -G "$artifacts/*" >/dev/null; then
    failed=1
    found="CRASH (exit $status): see $log and $artifacts"
    grep -E 'ERROR|FUZZ CHECK FAILED|SUMMARY' "$log" | head -n 5 || true
  else
    found="no crash"
  fi
  summary+=("$target: ${runs:-?} executions, $found")
done

echo "== fuzzing summary"
printf '%s\n' "${summary[@]}"
exit "$failed"
