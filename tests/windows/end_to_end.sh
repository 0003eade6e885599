#!/bin/sh
# Both tools' main actions on the virtual board, once with the Linux build
# and once with the Windows build under wine, each in a folder of its own:
# every step's exit code and output, the board's state file after it and
# korvaisp's read-outs must be byte-identical; damaged HEX files are
# refused alike. One exception: the calibration runs in real time, and
# where the chip's polling loop catches each byte's edges (one count more
# or less) may move OSCCAL by a step, as on a real chip. The OSCCAL byte
# kept in EEPROM (byte 63) may therefore differ by one step; the state
# files are compared without it and without their check line. The steps on
# a file in a folder with umlauts (Jürgen/Übung.hex) must also succeed, and
# korvatest unpacked into such a folder must find its VTQT417.hex.
#   end_to_end.sh ROOT LINUX_KORVAISP LINUX_KORVATEST "WIN_KORVAISP" "WIN_KORVATEST"
set -u
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for n in 1 2 3 4 5 6 7 8 9; do export "KORVANO_COM$n=virtual"; done
unset KORVANO_BOARD_TRACE KORVANO_BOARD_ADC2 KORVANO_BOARD_ADC3 KORVANO_BOARD_PINS KORVANO_BOARD_UNPLUG_MS \
  KORVANO_BOARD_SILENT_MS

# The steps: jumper, tool, arguments.
steps() {
  cat <<'STEPS'
gnd isp signature
gnd test install --file VTQT417.hex
open test calibrate
open test upload blink.hex
open test upload Jürgen/Übung.hex
open test terminal --seconds 1
gnd isp read read1.hex
gnd isp erase
gnd isp program echo.hex
gnd isp verify echo.hex
gnd isp list Jürgen/Übung.hex
gnd isp program Jürgen/Übung.hex
gnd isp verify Jürgen/Übung.hex
gnd isp read read2.hex
gnd isp program damaged.hex
gnd isp program gap.hex
gnd test upload damaged.hex
STEPS
}

run_side() {  # side isp test
  side=$1 isp=$2 test=$3
  dir=$work/$side
  mkdir -p "$dir"
  cp "$root/examples/bootloader/VTQT417.hex" "$root/examples/blink/blink.hex" "$root/examples/echo/echo.hex" "$dir/"
  printf ':10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFZZ\r\n:00000001FF\r\n' > "$dir/damaged.hex"
  printf ':0400000011223344\r\n:00000001FF\r\n' > "$dir/gap.hex"
  printf 'COM1\r\n' > "$dir/Korvano.ini"
  # A pupil's folder and file as Windows users name them.
  mkdir -p "$dir/Jürgen"
  cp "$root/examples/blink/blink.hex" "$dir/Jürgen/Übung.hex"
  i=0
  steps | while read -r jumper tool args; do
    i=$((i + 1))
    case $tool in isp) program=$isp ;; *) program=$test ;; esac
    # shellcheck disable=SC2086
    (cd "$dir" && KORVANO_BOARD_RESET=$jumper KORVANO_BOARD_STATE=chip.txt $program $args </dev/null \
      >"out.$i" 2>"err.$i"; echo "$?" >"code.$i")
    cp "$dir/chip.txt" "$dir/state.$i" 2>/dev/null || : >"$dir/state.$i"
  done
}

run_side linux "$2" "$3"
run_side windows "$4" "$5"
# A state file without EEPROM byte 63 and the check line.
masked() {
  awk '/^eeprom$/ { e = NR } e && NR == e + 2 { sub(/..$/, "..") } !/^check / { print }' "$1"
}
osccal() {
  awk '/^eeprom$/ { e = NR } e && NR == e + 2 { print substr($0, length($0) - 1) }' "$1"
}
failed=0
for f in $(cd "$work/linux" && ls state.* chip.txt); do
  a=$(osccal "$work/linux/$f") b=$(osccal "$work/windows/$f")
  if [ "$a" != "$b" ] && [ $(( 0x${a:-0} - 0x${b:-0} )) -ne 1 ] && [ $(( 0x${b:-0} - 0x${a:-0} )) -ne 1 ]; then
    echo "end_to_end: $f: OSCCAL $a (Linux) and $b (Windows) differ by more than one step" >&2
    failed=1
  fi
  masked "$work/linux/$f" >"$work/linux/$f.masked"
  masked "$work/windows/$f" >"$work/windows/$f.masked"
done
for f in $(cd "$work/linux" && ls code.* out.* err.* state.*.masked read1.hex read2.hex chip.txt.masked Korvano.ini); do
  if ! cmp -s "$work/linux/$f" "$work/windows/$f"; then
    echo "end_to_end: $f differs:" >&2
    diff "$work/linux/$f" "$work/windows/$f" | head -10 >&2
    failed=1
  fi
done
# The steps on Jürgen/Übung.hex must succeed, not only fail alike.
i=0
for step in $(steps | tr ' ' '_'); do
  i=$((i + 1))
  case $step in
    *Übung*) if [ "$(cat "$work/windows/code.$i")" != 0 ]; then
               echo "end_to_end: step $i ($step) failed on Windows:" >&2
               cat "$work/windows/err.$i" >&2
               failed=1
             fi ;;
  esac
done
n=$(steps | wc -l)
[ $failed = 0 ] && echo "end_to_end: $n steps, exit codes, outputs, state files and read-outs identical (Linux, Windows under wine)"

# korvatest unpacked into a folder with umlauts and started from another
# folder takes VTQT417.hex from its data folder (beside the .exe on
# Windows, ../share/korvano on Linux) and installs it.
installed_side() {  # side runner program data-folder-below-the-program
  side=$1 runner=$2 program=$3 data=$4
  home=$work/installed-$side/Jürgen
  mkdir -p "$home/bin" "$home/bin/$data" "$work/installed-$side/work"
  cp "$program" "$home/bin/"
  cp "$root/examples/bootloader/VTQT417.hex" "$home/bin/$data/"
  # shellcheck disable=SC2086
  (cd "$work/installed-$side/work" && KORVANO_BOARD_RESET=gnd KORVANO_BOARD_STATE=chip.txt \
    $runner "$home/bin/$(basename "$program")" install </dev/null >out 2>err; echo "$?" >code)
  out=$work/installed-$side/work
  if [ "$(cat "$out/code")" != 0 ] || ! grep -q "Jürgen.*VTQT417.hex from the installed data folder" "$out/out"; then
    echo "end_to_end: korvatest installed in a folder named Jürgen ($side) did not install its VTQT417.hex:" >&2
    cat "$out/code" "$out/out" "$out/err" >&2
    failed=1
  fi
}
installed_side linux "" "$3" ../share/korvano
installed_side windows "${5% *}" "${5##* }" .
[ $failed = 0 ] && echo "end_to_end: korvatest from a folder named Jürgen installed the VTQT417.hex beside it (Linux, Windows under wine)"
# korvatest terminal on Windows' console (wine's, on a pseudo-terminal made
# by script): the keys typed, "Kä" and Enter, go to the chip as UTF-8, as a
# Linux terminal sends them (ReadConsoleW; ReadFile gives NUL for "ä" on a
# UTF-8 console of Windows 10).
if command -v script >/dev/null; then
  keys=$work/console
  mkdir -p "$keys"
  # Ctrl+C ends it (wine's console takes no Ctrl+Z as the input's end).
  (sleep 5; printf 'K\303\244\r'; sleep 3; printf '\003'; sleep 5) | (cd "$keys" &&
    KORVANO_BOARD_TRACE="$keys/trace.txt" KORVANO_BOARD_STATE= KORVANO_BOARD_RESET=open timeout 60 \
    script -qec "${5} terminal --seconds 1" /dev/null >/dev/null 2>&1)
  sent=$(sed -n 's/^[0-9.]* byte sent \([0-9A-F][0-9A-F]\) .*/\1/p' "$keys/trace.txt" 2>/dev/null | tr '\n' ' ')
  if [ "$sent" != "4B C3 A4 0D 0A " ]; then
    echo "end_to_end: korvatest terminal on a console sent \"$sent\" for K, ä and Enter (want 4B C3 A4 0D 0A)" >&2
    failed=1
  else
    echo "end_to_end: korvatest terminal on wine's console sent K, ä and Enter as 4B C3 A4 0D 0A"
  fi
fi
exit $failed
