/* The executable as the console loads it: the code from 0x80010000 (the start-up first, the
   routines other code calls by address where it expects them) and its zero-filled data, the
   records config/symbol_addrs.txt pins at their addresses (pinned.ld), then the other data above
   them, below the tier-1 overlay slot. */
OUTPUT_FORMAT("elf32-tradlittlemips")
OUTPUT_ARCH(mips)
ENTRY(_start)

SECTIONS
{
  . = 0x80010000;
  .text : {
    *(.text.start)
    *(.text .text.unlikely .text.hot .text.startup)
    . = 0x8001FD80 - 0x80010000;
    KEEP(*(.text.pinned.fieldscreen_find_inn))
    *(.text.*)
  }
  . = ALIGN(4);
  __bss_start = .;
  .bss : { *(.bss .bss.*) *(COMMON) }
  . = ALIGN(4);
  __bss_end = .;
  INCLUDE pinned.ld
  . = 0x8005D000;
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  . = ALIGN(16);
  _gp = . + 0x7FF0;
  .sdata : { *(.sdata .sdata.*) }
  . = ALIGN(4);
  __sbss_start = .;
  .sbss : { *(.sbss .sbss.*) *(.scommon) }
  . = ALIGN(4);
  __sbss_end = .;
  _end = .;
  ASSERT(_end <= 0x80082CB0, "the executable runs into the tier-1 overlay slot")
  /DISCARD/ : { *(.reginfo) *(.MIPS.abiflags) *(.MIPS.options) *(.pdr) *(.comment) *(.gnu.attributes) *(.note.*) }
}
