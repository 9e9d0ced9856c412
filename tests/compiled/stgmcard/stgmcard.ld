/* STGMCARD in the tier-1 slot: its entry where the overlay stage table names it, its code after
   it, then its data. Inside the section "." counts from the slot. */
ENTRY(stgmcard_entry)
SLOT = 0x80082CB0;
SECTIONS {
    .image SLOT : {
        . = 0x80082DC8 - SLOT;
        KEEP(*(.text.pinned.stgmcard_entry))
        *(.text .text.unlikely .text.hot .text.startup .rodata .rodata.* .data .data.* .bss .bss.* COMMON)
        . = ALIGN(2048);
    }
    /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.gnu.attributes) *(.note.*) }
}
