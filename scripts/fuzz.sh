#!/bin/sh
# Runs every fuzz target of BUILD for SECONDS each from its seed corpus; a finding is
# kept under fuzz/regressions/<target>/ (and then fed by the regression test).
# Usage: scripts/fuzz.sh BUILD SECONDS
set -u
cd "$(dirname "$0")/.."
build=$1
seconds=$2
status=0
for bin in "$build"/bin/fuzz_*; do
  name=${bin##*/fuzz_}
  work="$build/corpus/$name"
  kept="fuzz/regressions/$name"
  mkdir -p "$work" "$kept"
  log="$build/$name.log"
  # New inputs go into the build's own corpus; the repository's seeds stay as they are.
  "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$kept/" "$work" "fuzz/corpus/$name" >"$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$rc" -eq 0 ]; then
    echo "fuzz $name: ${runs:-?} executions, no finding"
  else
    status=1
    echo "fuzz $name: FINDING after ${runs:-?} executions (exit $rc); kept in $kept/"
    grep -E "^(==[0-9]+==ERROR|SUMMARY|.*runtime error)" "$log" | head -n 5
    ls -t "$kept" | head -n 1 | sed "s|^|  $kept/|"
  fi
  rmdir "$kept" 2>/dev/null
done
exit $status
