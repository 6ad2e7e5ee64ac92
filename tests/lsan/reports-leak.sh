#!/usr/bin/env bash
# Runs the leaking program under LeakSanitizer with the suite's suppressions and
# fails unless its leak is reported, with the function that made it.
# Usage: reports-leak.sh PROGRAM SUPPRESSIONS
set -uo pipefail
program=$1
suppressions=$2
output=$(LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0:exitcode=23" \
  ASAN_OPTIONS="detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}" QT_QPA_PLATFORM=offscreen "$program" 2>&1)
status=$?
if ((status != 23)) || ! grep -q 'leakFromTimerSlot' <<<"$output"; then
  printf '%s\n' "$output"
  echo "lsan: the leak made in the timer slot was not reported (status $status)"
  exit 1
fi
grep -m1 'Direct leak' <<<"$output"
echo "lsan: the leak made in the timer slot is reported"
