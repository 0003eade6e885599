#!/bin/sh
# Starts a program's real main as a user would, offscreen on the virtual
# board, in an empty working directory: it opens its window and ends after
# the window's first paint. Fails on a non-zero exit or any sanitizer
# report (in the sanitizer build the whole run, the end of the program and
# the destruction of its static objects included, is checked).
#   run_main.sh PROGRAM
set -u
. "$(dirname "$0")/../support/require_test_env.sh"
program=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
unset KORVANO_BOARD_STATE KORVANO_BOARD_TRACE KORVANO_BOARD_RESET KORVANO_BOARD_ADC2 KORVANO_BOARD_ADC3 KORVANO_BOARD_PINS
export QT_QPA_PLATFORM=offscreen KORVANO_BENCH_SHOWN=1
# As in the test programs: simavr's own leaks after avr_terminate are not ours.
echo "leak:libsimavr" >lsan.supp
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$dir/lsan.supp"
"$program" >out.txt 2>err.txt
status=$?
if [ $status -ne 0 ] || ! grep -q '^shown ' out.txt || grep -q 'runtime error\|Sanitizer' err.txt; then
  cat out.txt err.txt >&2
  echo "run_main: $program ended with status $status" >&2
  exit 1
fi
echo "run_main: $program showed its window and ended cleanly"
