/* STCRDDEK in the tier-1 slot: its data first, the routines other code calls by address where
   the overlay stage table and its function table name them, its other code after its entry,
   its zero-filled data last. Inside the section "." counts from the slot. */
ENTRY(stcrddek_entry)
SLOT = 0x80082CB0;
SECTIONS {
    .image SLOT : {
        *(.rodata .rodata.* .data .data.*)
        . = 0x800831F0 - SLOT;
        KEEP(*(.text.pinned.stcrddek_scene))
        . = 0x800832E8 - SLOT;
        KEEP(*(.text.pinned.stcrddek_entry))
        *(.text .text.unlikely .text.hot .text.startup)
        . = 0x800868E8 - SLOT;
        KEEP(*(.text.pinned.keyboard_text))
        . = 0x80086AD8 - SLOT;
        KEEP(*(.text.pinned.keyboard_windows))
        . = 0x80086E04 - SLOT;
        KEEP(*(.text.pinned.keyboard_draw))
        . = 0x80087788 - SLOT;
        KEEP(*(.text.pinned.keyboard_input))
        . = 0x800884E8 - SLOT;
        KEEP(*(.text.pinned.keyboard_task))
        . = 0x80088628 - SLOT;
        KEEP(*(.text.pinned.keyboard_set_mode))
        . = 0x80088634 - SLOT;
        KEEP(*(.text.pinned.keyboard_set_text))
        . = 0x800886C8 - SLOT;
        KEEP(*(.text.pinned.keyboard_take_text))
        . = 0x800887C8 - SLOT;
        KEEP(*(.text.pinned.keyboard_finish))
        . = 0x800887D4 - SLOT;
        KEEP(*(.text.pinned.keyboard_new))
        *(.bss .bss.* COMMON)
        . = ALIGN(2048);
    }
    /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.gnu.attributes) *(.note.*) }
}
