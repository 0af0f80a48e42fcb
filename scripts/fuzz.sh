#!/usr/bin/env bash
# scripts/fuzz.sh TARGET [SECONDS] [LIBFUZZER-OPTION...]
#
# The longer fuzzing run of one target (hpgl, pcl, dxf or script), default
# 600 seconds.  Builds build-fuzz (clang-14, libFuzzer, ASan, UBSan) when
# needed, refreshes the seeds, and keeps the corpus it grows in
# build-fuzz/corpus/TARGET/ from run to run.  A finding (crash, sanitizer
# report, hang over 10 s, memory over 2 GB, a drawing our reader cannot
# read back) is saved under build-fuzz/findings/TARGET/ and ends the run
# with a non-zero status.  Replay one with build-fuzz/fuzz/fuzz_TARGET FILE.
#   FUZZ_JOBS=N   run N workers in parallel (libFuzzer's -fork=N)
set -euo pipefail
. "$(dirname "$0")/fuzz_common.sh"

usage() { echo "usage: scripts/fuzz.sh {hpgl|pcl|dxf|script} [SECONDS] [LIBFUZZER-OPTION...]" >&2; exit 2; }
[ $# -ge 1 ] || usage
target=$1; shift
case " ${fuzz_targets[*]} " in *" $target "*) ;; *) usage ;; esac
seconds=600
if [ $# -ge 1 ] && [[ $1 =~ ^[0-9]+$ ]]; then seconds=$1; shift; fi

fuzz_configure_and_build
corpus=$fuzz_build/corpus/$target
findings=$fuzz_build/findings/$target
mkdir -p "$corpus" "$findings"
fork=()
[ -n "${FUZZ_JOBS:-}" ] && fork=(-fork="$FUZZ_JOBS" -ignore_crashes=0)
cd "$fuzz_build"
# shellcheck disable=SC2046
exec "$fuzz_build/fuzz/fuzz_$target" $(fuzz_options "$target") "${fork[@]}" \
  -max_total_time="$seconds" -artifact_prefix="$findings/" "$@" \
  "$corpus" "$fuzz_build/seeds/$target"
