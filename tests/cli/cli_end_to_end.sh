#!/bin/sh
# The real korvaisp and korvatest binaries on the virtual board and the real
# clock, in a fresh working directory: signature, listing, a one-page
# program kept in a board state file and verified by a second run, exit
# codes, a help text, and faults from outside on the real clock.
set -eu
isp=$1
bench=$2
. "$(dirname "$0")/../support/require_test_env.sh"
unset KORVANO_BOARD_TRACE KORVANO_BOARD_RESET
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export KORVANO_BOARD_STATE="$work/chip.txt"
# Port discovery looks at an empty tree and remembers nothing of this machine.
export KORVANO_SYSROOT="$work/empty" XDG_CONFIG_HOME="$work/config"

fail() { echo "FAIL: $*" >&2; exit 1; }

out=$("$isp" signature) || fail "signature exit $?"
[ "$out" = "signature: 1E 90 07 ATtiny13" ] || fail "signature printed: $out"

printf ':10000000090C000102030405060708090A0B0C0D80\r\n:00000001FF\r\n' > one.hex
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

# A result standard output cannot take is a failure, not a success.
set +e
"$isp" signature > /dev/full 2> full.err; code=$?
set -e
[ "$code" -ne 0 ] || fail "signature > /dev/full: exit 0"
grep -q "could not be written to standard output" full.err || fail "signature > /dev/full said: $(cat full.err)"

# The trace is opened with the port: never a device, never the file the
# action reads, and never truncated (not even by --help, which opens no port).
set +e
KORVANO_BOARD_TRACE=/dev/full "$isp" signature > sig.out 2> trace.err; code=$?
set -e
[ "$code" -eq 3 ] || fail "signature with /dev/full as the trace: exit $code"
grep -q "/dev/full: a device, not a regular file" trace.err || fail "trace refused: $(cat trace.err)"
cp one.hex one.kept
KORVANO_BOARD_TRACE=one.hex "$isp" --help > /dev/null || fail "--help with a trace: exit $?"
set +e
KORVANO_BOARD_TRACE=one.hex "$isp" verify one.hex > /dev/null 2> trace.err; code=$?
set -e
[ "$code" -eq 3 ] || fail "verify with its own file as the trace: exit $code"
grep -q "is the file this action reads or writes" trace.err || fail "trace refused: $(cat trace.err)"
cmp -s one.hex one.kept || fail "the HEX file named as the trace was changed"

"$bench" --help | grep -q "upload FILE.hex" || fail "korvatest --help"

# Faults from outside on the real clock: the adapter vanishing, or the chip
# falling silent, shortly after the port opens fails the run with exit 8 or
# 6 and a message (no state file: the chip kept above stays as it is).
faulty() {  # FAULT TOOL ARGS...
  fault=$1
  shift
  set +e
  env KORVANO_BOARD_STATE= "KORVANO_BOARD_${fault}_MS=30" "$@" > fault.out 2> fault.err
  code=$?
  set -e
  [ "$code" -eq 8 ] || [ "$code" -eq 6 ] || fail "$* with ${fault}_MS=30: exit $code: $(cat fault.err)"
  grep -q "^$(basename "$1"): " fault.err || fail "$* with ${fault}_MS=30 said: $(cat fault.err)"
}
for fault in UNPLUG SILENT; do
  faulty "$fault" "$isp" program one.hex
  faulty "$fault" "$isp" read fault.hex
done

# A USB adapter in a fake sysfs and /dev tree is found and numbered with no
# setup, and its number is remembered.
root="$work/root"
usb="$root/sys/devices/pci0000:00/usb1/1-1"
mkdir -p "$root/sys/class/tty" "$root/dev/serial/by-id" "$usb/1-1:1.0/ttyUSB0/tty/ttyUSB0"
echo 0403 > "$usb/idVendor"
echo "FT232R USB UART" > "$usb/product"
ln -s ../../../ttyUSB0 "$usb/1-1:1.0/ttyUSB0/tty/ttyUSB0/device"
ln -s ../../devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0 "$root/sys/class/tty/ttyUSB0"
: > "$root/dev/ttyUSB0"
ln -s ../../ttyUSB0 "$root/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0"
out=$(env -u KORVANO_COM1 KORVANO_SYSROOT="$root" "$isp" ports | head -n 1)
[ "$out" = "COM1  /dev/ttyUSB0 – FT232R USB UART" ] || fail "ports printed: $out"
grep -qx "COM1 usb-FTDI_FT232R_USB_UART_A1-if00-port0" "$work/config/korvano/com-numbers" ||
  fail "the adapter's number was not remembered"
out=$(KORVANO_SYSROOT="$root" "$bench" ports | head -n 1)
[ "$out" = "COM1  virtuelles Board" ] || fail "korvatest ports printed: $out"
echo "cli end to end: 1 passed, 0 failed"
