# Shared by the benchmark scripts; sourced, not run.

# print_usage SCRIPT: the script's opening comment, without its '#'.
print_usage() {
  awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$1"
}

# build_bench BUILD_DIR WITH_DEPS TARGET...: installs what the benchmarks need
# (unless WITH_DEPS is 0) and builds the targets in release mode, without the
# window and the tests.
build_bench() {
  local build=$1 deps=$2
  shift 2
  [ "$deps" = 0 ] || scripts/deps --bench
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIREL_BUILD_APP=OFF \
    -DTAVIREL_BUILD_TESTS=OFF -DTAVIREL_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" --target "$@" -j"$(nproc)"
}
