# Shared rules for the example programs: one C file per folder, built for the
# ATtiny13 at 4.8 MHz (the kit's fuse pair selects the 4.8 MHz RC oscillator)
# into an Intel HEX file for korvaisp or korvatest's upload.
#
# Each program must fit below 0x2E0: korvatest's bootloader owns the flash
# from 0x300 and moves the program's reset jump to word 0x17E.
MCU = attiny13
F_CPU = 4800000
LIMIT = 736
CC = avr-gcc
OBJCOPY = avr-objcopy
CFLAGS = -mmcu=$(MCU) -DF_CPU=$(F_CPU)UL -Os -std=gnu11 -Wall -Wextra -Werror

all: $(NAME).hex

$(NAME).elf: $(NAME).c $(wildcard *.h) ../common.mk
	$(CC) $(CFLAGS) -o $@ $<

$(NAME).hex: $(NAME).elf
	$(OBJCOPY) -O ihex -R .eeprom $< $@
	@size=$$($(OBJCOPY) -I ihex -O binary $@ /dev/stdout | wc -c); \
	echo "$(NAME).hex: $$size bytes of flash (limit $(LIMIT))"; \
	if [ $$size -gt $(LIMIT) ]; then rm -f $@; echo "$(NAME) is too large"; exit 1; fi

clean:
	rm -f $(NAME).elf $(NAME).hex

.PHONY: all clean
