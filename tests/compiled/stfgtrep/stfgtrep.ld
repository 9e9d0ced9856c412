/* STFGTREP in the tier-1 slot: its entry where the overlay stage table names it, the rest where
   it falls. Inside the section "." counts from the slot. */
ENTRY(stfgtrep_entry)
SLOT = 0x80082CB0;
SECTIONS {
    .image SLOT : {
        *(.rodata.early)
        . = 0x80082F6C - SLOT;
        KEEP(*(.text.pinned.stfgtrep_entry))
        *(.text .text.unlikely .text.hot .text.startup .rodata .rodata.* .data .data.* .bss .bss.* COMMON)
        . = ALIGN(2048);
    }
    /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.gnu.attributes) *(.note.*) }
}
