/* SHOCKTST in the tier-1 slot: the entry where the overlay stage table names it, then its other
   code and its data. Inside the section "." counts from the slot. */
ENTRY(shocktst_entry)
SLOT = 0x80082CB0;
SECTIONS {
    .image SLOT : {
        . = 0x80082E98 - SLOT;
        KEEP(*(.text.pinned.shocktst_entry))
        *(.text .text.unlikely .text.hot .text.startup)
        *(.rodata .rodata.* .data .data.* .bss .bss.* COMMON)
        . = ALIGN(2048);
    }
    /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.gnu.attributes) *(.note.*) }
}
