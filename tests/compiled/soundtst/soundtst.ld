/* SOUNDTST in the tier-1 slot: its other code first, then the entry and the two steps where the
   overlay stage table and its function table name them, then its data. Inside the section "."
   counts from the slot. */
ENTRY(soundtst_entry)
SLOT = 0x80082CB0;
SECTIONS {
    .image SLOT : {
        *(.text .text.unlikely .text.hot .text.startup)
        . = 0x80084410 - SLOT;
        KEEP(*(.text.pinned.soundtst_entry))
        . = 0x800844A8 - SLOT;
        KEEP(*(.text.pinned.soundtst_sound_list_step))
        . = 0x80084808 - SLOT;
        KEEP(*(.text.pinned.soundtst_bank_loading_step))
        *(.rodata .rodata.* .data .data.* .bss .bss.* COMMON)
        . = ALIGN(2048);
    }
    /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.gnu.attributes) *(.note.*) }
}
