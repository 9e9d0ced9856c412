/* A stage script in the tier-2 slot: its entry first unless the map table names another
   address for it (STAGE_ENTRY, which the overlay's own script sets), then its code and data. The
   field's symbols come from FIELDSTG's image. Inside the section "." counts
   from the slot. */
ENTRY(stage_entry)
SLOT = 0x800A5DE0;
SECTIONS {
    .image SLOT : {
        *(.text.early .rodata.early)
        . = STAGE_ENTRY - SLOT;
        KEEP(*(.text.pinned.stage_entry))
        *(.text .text.unlikely .text.hot .text.startup .rodata .rodata.* .data .data.* .bss .bss.* COMMON)
        . = ALIGN(2048);
    }
    /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.gnu.attributes) *(.note.*) }
}
