/* FIGHTSTG in the tier-1 slot: its entry where the overlay stage table names it, the sprite and
   effect routines where the battle's code calls them, its other code between, then its data.
   Inside the section "." counts from the slot. */
ENTRY(fightstg_entry)
SLOT = 0x80082CB0;
SECTIONS {
    .image SLOT : {
        . = 0x80087160 - SLOT;
        KEEP(*(.text.pinned.fightstg_entry))
        *(.text .text.unlikely .text.hot .text.startup)
        . = 0x80089214 - SLOT;
        KEEP(*(.text.pinned.fightstg_80089214))
        . = 0x8008921C - SLOT;
        KEEP(*(.text.pinned.fightstg_8008921C))
        . = 0x800893DC - SLOT;
        KEEP(*(.text.pinned.fightstg_800893DC))
        . = 0x8008966C - SLOT;
        KEEP(*(.text.pinned.fightstg_8008966C))
        . = 0x8008970C - SLOT;
        KEEP(*(.text.pinned.fightstg_8008970C))
        . = 0x800897F8 - SLOT;
        KEEP(*(.text.pinned.fightstg_800897F8))
        . = 0x80089844 - SLOT;
        KEEP(*(.text.pinned.fightstg_80089844))
        . = 0x80089978 - SLOT;
        KEEP(*(.text.pinned.fightstg_80089978))
        . = 0x80089A24 - SLOT;
        KEEP(*(.text.pinned.fightstg_80089A24))
        . = 0x80089BE4 - SLOT;
        KEEP(*(.text.pinned.fightstg_80089BE4))
        *(.rodata .rodata.* .data .data.* .bss .bss.* COMMON)
        . = ALIGN(2048);
    }
    /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.gnu.attributes) *(.note.*) }
}
