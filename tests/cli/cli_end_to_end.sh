#!/bin/sh
# The real korvaisp and korvatest binaries on the virtual board and the real
# clock, in a fresh working directory: signature, listing, a one-page
# program kept in a board state file and verified by a second run, exit
# codes, and a help text.
set -eu
isp=$1
bench=$2
for n in 1 2 3 4 5 6 7 8 9; do export "KORVANO_COM$n=virtual"; done
unset KORVANO_BOARD_TRACE KORVANO_BOARD_RESET
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export KORVANO_BOARD_STATE="$work/chip.txt"

fail() { echo "FAIL: $*" >&2; exit 1; }

out=$("$isp" signature) || fail "signature exit $?"
[ "$out" = "signature: 1E 90 07 ATtiny13" ] || fail "signature printed: $out"

printf ':10000000090C000102030405060708090A0B0C0DA0\r\n:00000001FF\r\n' > one.hex
out=$("$isp" list one.hex) || fail "list exit $?"
want=$(printf '\n0000  09 0C 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D\n0000 ')
[ "$out" = "$want" ] || fail "list printed: $out"

"$isp" program one.hex > program.out 2> program.err || fail "program exit $?: $(cat program.err)"
grep -q "verified 16 bytes of one.hex" program.out || fail "program printed: $(cat program.out)"
# A second process finds the chip as the first left it (board state file).
"$isp" verify one.hex 2> /dev/null | grep -q "verified 16 bytes" || fail "verify in a new process"

set +e
"$isp" read one.hex > /dev/null 2>&1; code=$?
set -e
[ "$code" -eq 5 ] || fail "read over an existing file: exit $code"
grep -q '^:00000001FF' one.hex || fail "read replaced an existing file"
[ ! -e Korvano.ini ] || fail "Korvano.ini was written"

"$bench" --help | grep -q "upload FILE.hex" || fail "korvatest --help"
echo "cli end to end: 1 passed, 0 failed"
