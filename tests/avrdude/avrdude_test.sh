#!/bin/sh
# avrdude against the virtual board: signature, a 1 KB flash image written
# and verified, both fuses written and read back, all without a fault in
# the board's trace; a second run sees the chip the first one left in the
# state file. Then the same for an ATtiny85 (KORVANO_BOARD_CHIP, -p t85): a
# program built for it written and verified, its three fuses written and
# read back. Usage: avrdude_test.sh SOURCE_DIR PRELOAD_LIBRARY
root=$1
export KORVANO_PRELOAD_LIB=$2
if ! command -v avrdude >/dev/null 2>&1; then
  echo "SKIPPED: avrdude is not installed (apt-get install avrdude)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KORVANO_PRELOAD_DEVICE="$work/ttyKORVANO"   # does not exist
export KORVANO_BOARD_STATE="$work/chip.txt"
export KORVANO_BOARD_RESET=gnd
run=0

fail() {
  echo "FAILED: $*"
  exit 1
}

part=t13

# avrdude with the board's trace in $work/trace.N; output in $work/out.N.
dude() {
  run=$((run + 1))
  KORVANO_BOARD_TRACE="$work/trace.$run" "$root/scripts/avrdude-virtual" -p $part "$@" >"$work/out.$run" 2>&1
}

no_faults() {
  if grep -q ' fault ' "$work/trace.$run"; then
    grep ' fault ' "$work/trace.$run" | head -20
    fail "run $run: the board traced faults"
  fi
}

head -c 1024 /dev/urandom >"$work/image.bin"

echo "write and verify 1 KB of flash, write and verify both fuses"
dude -U flash:w:"$work/image.bin":r -U lfuse:w:0x79:m -U hfuse:w:0xEB:m ||
  { cat "$work/out.$run"; fail "avrdude failed"; }
grep -q 'device signature = 0x1e9007' "$work/out.$run" || fail "signature 1E 90 07 not read"
grep -q '1024 bytes of flash verified' "$work/out.$run" || fail "flash not verified"
grep -q '1 byte of lfuse verified' "$work/out.$run" || fail "low fuse not verified"
grep -q '1 byte of hfuse verified' "$work/out.$run" || fail "high fuse not verified"
no_faults

echo "read back in a new run from the state file"
dude -U flash:r:"$work/back.bin":r -U lfuse:r:"$work/lfuse":h -U hfuse:r:"$work/hfuse":h ||
  { cat "$work/out.$run"; fail "avrdude failed"; }
cmp "$work/image.bin" "$work/back.bin" || fail "flash read back differs"
[ "$(cat "$work/lfuse")" = "0x79" ] || fail "low fuse reads $(cat "$work/lfuse")"
[ "$(cat "$work/hfuse")" = "0xeb" ] || fail "high fuse reads $(cat "$work/hfuse")"
no_faults

echo "without the port's latency the clock pulses are too short"
KORVANO_PRELOAD_LATENCY_US=0 dude -U signature:r:"$work/sig":h
grep -q 'not seen by the chip' "$work/trace.$run" || fail "short clock pulses not caught"


echo "ATtiny85: write and verify a program built for it, write and verify its three fuses"
part=t85
export KORVANO_BOARD_CHIP=attiny85
export KORVANO_BOARD_STATE="$work/chip85.txt"
hex=$root/tests/chip/toggle85.hex
dude -U flash:w:"$hex":i -U lfuse:w:0xE2:m -U hfuse:w:0xDD:m -U efuse:w:0xFE:m ||
  { cat "$work/out.$run"; fail "avrdude failed"; }
grep -q 'device signature = 0x1e930b' "$work/out.$run" || fail "signature 1E 93 0B not read"
grep -q 'bytes of flash verified' "$work/out.$run" || fail "flash not verified"
grep -q '1 byte of efuse verified' "$work/out.$run" || fail "extended fuse not verified"
no_faults
grep -q '^part attiny85$' "$work/chip85.txt" || fail "the state file does not name the ATtiny85"

echo "ATtiny85: read back in a new run from the state file"
unset KORVANO_BOARD_CHIP   # the file's part is the chip in the socket
dude -U flash:r:"$work/back85.hex":i -U lfuse:r:"$work/lfuse":h -U hfuse:r:"$work/hfuse":h \
  -U efuse:r:"$work/efuse":h || { cat "$work/out.$run"; fail "avrdude failed"; }
dude -U flash:v:"$hex":i || { cat "$work/out.$run"; fail "flash differs from the program"; }
[ "$(cat "$work/lfuse")" = "0xe2" ] || fail "low fuse reads $(cat "$work/lfuse")"
[ "$(cat "$work/hfuse")" = "0xdd" ] || fail "high fuse reads $(cat "$work/hfuse")"
[ "$(cat "$work/efuse")" = "0xfe" ] || fail "extended fuse reads $(cat "$work/efuse")"
no_faults

echo "ATtiny85 named, ATtiny13 in the file: refused"
export KORVANO_BOARD_CHIP=attiny85
export KORVANO_BOARD_STATE="$work/chip.txt"
before=$(cat "$work/chip.txt")
if dude -U signature:r:"$work/sig":h; then fail "avrdude used an ATtiny13 file as an ATtiny85"; fi
[ "$(cat "$work/chip.txt")" = "$before" ] || fail "the ATtiny13's file changed"
