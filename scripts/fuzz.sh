#!/bin/sh
# Runs every fuzz target of BUILD from its seed corpus until SECONDS have passed or RUNS
# inputs have run, whichever comes first (0 or nothing: no such limit), JOBS targets at
# once (default 1). A finding is kept under fuzz/regressions/<target>/ (and then fed by
# the regression test).
# Usage: scripts/fuzz.sh BUILD SECONDS [RUNS [JOBS]]
set -u
self="$(cd "$(dirname "$0")" && pwd)/${0##*/}"
cd "$(dirname "$self")/.."

# One target: scripts/fuzz.sh --one BUILD NAME SECONDS RUNS
if [ "${1:-}" = "--one" ]; then
  build=$2
  name=$3
  seconds=$4
  runs=$5
  bin="$build/bin/fuzz_$name"
  work="$build/corpus/$name"
  kept="fuzz/regressions/$name"
  log="$build/$name.log"
  mkdir -p "$work" "$kept"
  # The targets write their input into a data folder: on a memory file system that costs
  # little, on a disk every write may wait for the one before it to reach the disk.
  scratch=$(mktemp -d /dev/shm/ze-fuzz.XXXXXX 2>/dev/null || mktemp -d)
  extra=""
  case $name in
  # Seeds of a few kilobytes name every record and type; longer inputs only cost time.
  screen_description) extra="-max_len=4096" ;;
  # The command path keeps what it allocates in pools, and background threads allocate
  # while an input runs, so the count of one input says nothing about leaks but costs a
  # leak scan after most inputs. Leaks are still checked once, when the run ends.
  # Some twenty lines an input (and room for one past the 255-character line bound):
  # longer ones reach nothing more and grow ever slower.
  command_line) extra="-detect_leaks=0 -max_len=300" ;;
  esac
  start=$(date +%s)
  touch "$build/$name.start"
  # New inputs go into the build's own corpus; the repository's seeds stay as they are.
  # shellcheck disable=SC2086
  TMPDIR="$scratch" "$bin" -max_total_time="$seconds" -runs="$runs" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$kept/" $extra \
    "$work" "fuzz/corpus/$name" >"$log" 2>&1
  rc=$?
  took=$(($(date +%s) - start))
  rm -rf "$scratch"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$rc" -eq 0 ]; then
    echo "fuzz $name: ${execs:-?} executions in ${took} s, no finding"
  else
    # One write, so that the lines of targets run at once do not mix.
    new=$(find "$kept" -type f -newer "$build/$name.start" | sed 's/^/  /')
    msg="fuzz $name: FINDING after ${execs:-?} executions in ${took} s (exit $rc); see $log
$(grep -E "^(==[0-9]+==ERROR|SUMMARY|.*runtime error)" "$log" | head -n 5)
${new:-  no input kept (a leak found as the run ended is in the log only)}"
    printf '%s\n' "$msg"
  fi
  rmdir "$kept" 2>/dev/null
  exit $((rc != 0))
fi

build=$1
seconds=${2:-0}
runs=${3:-0}
jobs=${4:-1}
[ "$runs" -gt 0 ] 2>/dev/null || runs=-1 # libFuzzer's own "no limit"
for bin in "$build"/bin/fuzz_*; do
  echo "${bin##*/fuzz_}"
done | xargs -P "$jobs" -I NAME "$self" --one "$build" NAME "$seconds" "$runs"
