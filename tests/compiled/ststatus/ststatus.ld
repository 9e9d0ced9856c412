/* STSTATUS in the tier-1 slot: its data first, its entry where the overlay stage table names
   it, its code after it. Inside the section "." counts from the slot. */
ENTRY(ststatus_entry)
SLOT = 0x80082CB0;
SECTIONS {
    .image SLOT : {
        *(.rodata .rodata.* .data .data.*)
        . = 0x80083654 - SLOT;
        KEEP(*(.text.pinned.ststatus_entry))
        *(.text .text.unlikely .text.hot .text.startup .bss .bss.* COMMON)
        . = ALIGN(2048);
    }
    /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.gnu.attributes) *(.note.*) }
}
