/* The idioms' image: code from 0x80010000 (the start-up first), then its data. */
OUTPUT_FORMAT("elf32-tradlittlemips")
OUTPUT_ARCH(mips)
ENTRY(_start)

SECTIONS
{
  . = 0x80010000;
  .text : { *(.text.start) *(.text .text.*) }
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
  __bss_start = .;
  .bss : { *(.bss .bss.*) *(COMMON) }
  . = ALIGN(4);
  __bss_end = .;
  /DISCARD/ : { *(.reginfo) *(.MIPS.abiflags) *(.MIPS.options) *(.pdr) *(.comment) *(.gnu.attributes) *(.note.*) }
}
