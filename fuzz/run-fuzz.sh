#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build, each for FUZZ_SECONDS (default 60), FUZZ_JOBS targets at a
# time (default 2), and fails when any of them finds a crash, a leak, a timeout (an input that
# takes longer than FUZZ_TIMEOUT seconds, default 10) or runs out of memory: the whole process
# above FUZZ_RSS_MB (default 2048), or a single allocation of FUZZ_MALLOC_MB or more (default 1024,
# half of it). The inputs of a run are small: an allocation of a gigabyte comes from a size taken
# from the file unchecked, and is reported when it is asked for, before it can add up with others.
#   fuzz/run-fuzz.sh <fuzz build folder> [target...]      (no targets: all of them)
#
# In the build folder: fuzz-seeds/<target> the seeds (made afresh by make-seeds.sh),
# fuzz-corpus/<target> the corpus the runs grow and keep, fuzz-artifacts/<target> the inputs that
# failed (crash-*, leak-*, timeout-*, oom-*), fuzz-logs/<target>.log the fuzzer's output. A
# failing input is replayed with `<build>/fuzz/<target> <file>`. fuzz/dicts/<target>.dict, when
# there is one, gives the fuzzer the tokens of the target's format.
set -euo pipefail
build=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-2}
timeout=${FUZZ_TIMEOUT:-10}
rss=${FUZZ_RSS_MB:-2048}
malloc=${FUZZ_MALLOC_MB:-1024}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for bin in "$build"/fuzz/fuzz_*; do
    name=$(basename "$bin")
    [ "$name" = fuzz_make_seeds ] || targets+=("$name")
  done
fi
[ ${#targets[@]} -gt 0 ] || { echo "run-fuzz: no fuzz targets in $build/fuzz" >&2; exit 1; }

"$here/make-seeds.sh" "$build" "$build/fuzz-seeds"
mkdir -p "$build/fuzz-logs"
# The targets write their input to a file for every run (and the readers' saves flush to disk): a
# scratch folder in memory keeps that fast.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch=$(mktemp -d /dev/shm/montaro-fuzz.XXXXXX)
else
  scratch=$(mktemp -d "$build/fuzz-tmp.XXXXXX")
fi
trap 'rm -rf "$scratch"' EXIT
# A stopped run (Ctrl-C, kill) leaves no scratch folder behind either.
trap 'exit 130' INT TERM

run_one() {
  local name=$1
  local corpus=$build/fuzz-corpus/$name artifacts=$build/fuzz-artifacts/$name tmp=$scratch/$name
  mkdir -p "$corpus" "$artifacts" "$tmp"
  local status=0 dict=()
  [ -f "$here/dicts/$name.dict" ] && dict=(-dict="$here/dicts/$name.dict")
  TMPDIR=$tmp ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} "$build/fuzz/$name" \
    -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb="$rss" -malloc_limit_mb="$malloc" \
    -print_final_stats=1 \
    -close_fd_mask=3 -artifact_prefix="$artifacts/" "${dict[@]}" "$corpus" "$build/fuzz-seeds/$name" \
    > "$build/fuzz-logs/$name.log" 2>&1 || status=$?
  rm -rf "$tmp"
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz-logs/$name.log" | tail -1)
  if [ $status -eq 0 ]; then
    printf '%-24s ok      %12s executions in %ss\n' "$name" "${runs:-?}" "$seconds"
  else
    printf '%-24s FAILED  %12s executions (exit %d): %s\n' "$name" "${runs:-?}" "$status" \
      "$(grep -m1 -E 'ERROR: |SUMMARY: |Test unit written|==[0-9]+==' "$build/fuzz-logs/$name.log" | head -c 200)"
    ls "$artifacts" | sed "s|^|    $artifacts/|"
    return 1
  fi
}

failed=0
running=0
pids=()
for name in "${targets[@]}"; do
  run_one "$name" &
  pids+=($!)
  running=$((running + 1))
  if [ $running -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ $running -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
if [ $failed -ne 0 ]; then
  echo "run-fuzz: a target failed; see $build/fuzz-logs and $build/fuzz-artifacts" >&2
  exit 1
fi
echo "run-fuzz: every target ran clean"
