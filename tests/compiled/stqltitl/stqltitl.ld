/* STQLTITL in the tier-1 slot: its entry where the overlay stage table names it, the rest after
   it. Inside the section "." counts from the slot. */
ENTRY(stqltitl_entry)
SLOT = 0x80082CB0;
SECTIONS {
    .image SLOT : {
        *(.rodata .rodata.* .data .data.*)
        . = 0x80083028 - SLOT;
        KEEP(*(.text.pinned.stqltitl_entry))
        *(.text .text.unlikely .text.hot .text.startup .bss .bss.* COMMON)
        . = ALIGN(2048);
    }
    /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.gnu.attributes) *(.note.*) }
}
