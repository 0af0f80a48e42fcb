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
#   FUZZ_JOBS=N   run N workers in parallel (libFuzzer's -fork=N); the run
#                 then goes on after a finding and keeps every one
set -euo pipefail
. "$(dirname "$0")/fuzz_common.sh"

usage() { echo "usage: scripts/fuzz.sh {hpgl|pcl|dxf|script} [SECONDS] [LIBFUZZER-OPTION...]" >&2; exit 2; }
[ $# -ge 1 ] || usage
target=$1; shift
case " ${fuzz_targets[*]} " in *" $target "*) ;; *) usage ;; esac
seconds=600
if [ $# -ge 1 ] && [[ $1 =~ ^[0-9]+$ ]]; then seconds=$1; shift; fi

fuzz_configure_and_build
fuzz_scratch
corpus=$fuzz_build/corpus/$target
findings=$fuzz_build/findings/$target
mkdir -p "$corpus" "$findings"
fork=()
# With workers, a finding does not end the run: every one is kept.
[ -n "${FUZZ_JOBS:-}" ] && fork=(-fork="$FUZZ_JOBS" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
before=$(find "$findings" -type f | wc -l)
cd "$fuzz_build"
status=0
# shellcheck disable=SC2046
"$fuzz_build/fuzz/fuzz_$target" $(fuzz_options "$target") "${fork[@]}" \
  -max_total_time="$seconds" -artifact_prefix="$findings/" "$@" \
  "$corpus" "$fuzz_build/seeds/$target" || status=$?
found=$(( $(find "$findings" -type f | wc -l) - before ))
if [ "$found" -gt 0 ] || [ "$status" -ne 0 ]; then
  echo "fuzz_$target: $found new finding(s) in $findings (status $status)" >&2
  exit 1
fi
echo "fuzz_$target: no finding in $seconds s"
