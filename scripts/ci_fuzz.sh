#!/usr/bin/env bash
# scripts/ci_fuzz.sh: the short fuzzing run of CI.  Builds build-fuzz,
# makes the seeds, then runs every fuzz target for CI_FUZZ_SECONDS (60)
# from its seeds alone, all targets side by side, with a fixed random seed
# (CI_FUZZ_SEED, default 1) so that a run repeats what the last one did;
# scripts/fuzz.sh is the open-ended search.  Fails when any target
# reports a finding; the input that caused it is kept under
# build-fuzz/ci-findings/TARGET/ and its log printed.
set -euo pipefail
. "$(dirname "$0")/fuzz_common.sh"
seconds=${CI_FUZZ_SECONDS:-60}

fuzz_configure_and_build
fuzz_scratch
work=$fuzz_build/ci
findings=$fuzz_build/ci-findings
rm -rf "$work" "$findings"
pids=()
for t in "${fuzz_targets[@]}"; do
  mkdir -p "$work/$t" "$findings/$t"
  # shellcheck disable=SC2046
  (cd "$work" && exec "$fuzz_build/fuzz/fuzz_$t" $(fuzz_options "$t") \
      -seed="${CI_FUZZ_SEED:-1}" -max_total_time="$seconds" -artifact_prefix="$findings/$t/" \
      "$work/$t" "$fuzz_build/seeds/$t" >"$work/$t.log" 2>&1) &
  pids+=($!)
done
failed=0
for i in "${!fuzz_targets[@]}"; do
  t=${fuzz_targets[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz_$t: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/$t.log" | tail -1 | grep -o '[0-9]*$') runs, no finding"
  else
    failed=1
    echo "fuzz_$t: FINDING" >&2
    tail -n 60 "$work/$t.log" >&2
    ls -l "$findings/$t" >&2 || true
  fi
done
exit $failed
