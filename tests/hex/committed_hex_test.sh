#!/bin/sh
# Every committed HEX file of the examples (the programs, the firmware, the
# bootloader: make -C examples) and of the chip test programs (make -C
# tests/chip) is its source's build: both are built anew with avr-gcc in a
# copy of their folders and compared byte for byte with the committed
# files; a HEX file no source builds, or a build whose HEX file is not
# committed, fails too. Skipped (77) without avr-gcc.
# Usage: committed_hex_test.sh SOURCE_DIR
root=$1
for tool in avr-gcc avr-objcopy avr-objdump make; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (apt-get install gcc-avr avr-libc binutils-avr make)"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# dir: a folder of the tree whose Makefile builds its HEX files.
check() {
  dir=$1
  mkdir -p "$work/tree/$(dirname "$dir")"
  cp -R "$root/$dir" "$work/tree/$dir"
  find "$work/tree/$dir" \( -name '*.hex' -o -name '*.elf' \) -exec rm -f {} +
  if ! make -C "$work/tree/$dir" > "$work/make.log" 2>&1; then
    cat "$work/make.log"
    echo "FAILED: make -C $dir does not build"
    failed=1
    return
  fi
  (cd "$root/$dir" && find . -name '*.hex' | sort) > "$work/committed"
  (cd "$work/tree/$dir" && find . -name '*.hex' | sort) > "$work/built"
  for hex in $(comm -23 "$work/committed" "$work/built"); do
    echo "FAILED: $dir/${hex#./} is committed, but make -C $dir builds no such file"
    failed=1
  done
  for hex in $(comm -13 "$work/committed" "$work/built"); do
    echo "FAILED: make -C $dir builds $dir/${hex#./}, which is not committed"
    failed=1
  done
  for hex in $(comm -12 "$work/committed" "$work/built"); do
    if cmp -s "$root/$dir/$hex" "$work/tree/$dir/$hex"; then
      echo "ok: $dir/${hex#./}"
    else
      echo "FAILED: $dir/${hex#./} differs from its source's build (make -C $dir, then commit the HEX file)"
      diff "$root/$dir/$hex" "$work/tree/$dir/$hex" | head -6
      failed=1
    fi
  done
}

check examples
check tests/chip
[ "$failed" -eq 0 ] || exit 1
echo "every committed HEX file is its source's build"
