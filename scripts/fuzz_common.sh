# Sourced by scripts/fuzz.sh and scripts/ci_fuzz.sh: the fuzz build and the
# libFuzzer options of each target.

fuzz_src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
fuzz_build=${MERAVI_FUZZ_BUILD:-$fuzz_src/build-fuzz}
fuzz_targets=(hpgl pcl dxf script)

# The separate build: every file of the program and the stand-in host with
# coverage instrumentation, AddressSanitizer and UndefinedBehaviorSanitizer.
fuzz_configure_and_build() {
  CC=${CC_FUZZ:-clang-14} CXX=${CXX_FUZZ:-clang++-14} \
    cmake -S "$fuzz_src" -B "$fuzz_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DMERAVI_FUZZ=ON -DMERAVI_TESTS=OFF -DMERAVI_BENCH=OFF >/dev/null
  cmake --build "$fuzz_build" -j"$(nproc)" --target meravi fuzz_hpgl fuzz_pcl fuzz_dxf fuzz_script
  "$fuzz_src/fuzz/seeds.sh" "$fuzz_build"
}

# Longest input libFuzzer makes for each target, in bytes (longer seeds are
# cut): short inputs run fast, and a fault rarely needs a long one.
fuzz_max_len() {
  case $1 in
    hpgl) echo 16384 ;;
    pcl) echo 32768 ;;
    dxf) echo 32768 ;;
    script) echo 8192 ;;
  esac
}

# fuzz_options TARGET: the options every run shares.  -timeout is the hang
# guard (a conversion's work is bounded by its input, so no input may run
# for 10 s), -rss_limit_mb the memory guard (with -malloc_limit_mb, any one
# allocation above it is a finding).
fuzz_options() {
  local t=$1
  echo "-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 -max_len=$(fuzz_max_len "$t")" \
       "-dict=$fuzz_src/fuzz/dict/$t.dict -print_final_stats=1 -use_value_profile=1"
}

# fuzz_scratch: the script target's scratch folders go into a folder of
# this run that is removed when the script ends, however the targets end
# (a finding aborts them before they can tidy up).
fuzz_scratch() {
  TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/meravi-fuzz-run.XXXXXX")
  export TMPDIR
  trap 'rm -rf "$TMPDIR"' EXIT
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
