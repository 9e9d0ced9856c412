/* STCRDSHP in the tier-1 slot: the pack list's and the card view's routines and the entry where
   the shop's code and the overlay stage table name them, its other code after the entry, then
   its data. Inside the section "." counts from the slot. */
ENTRY(stcrdshp_entry)
SLOT = 0x80082CB0;
SECTIONS {
    .image SLOT : {
        . = 0x8008300C - SLOT;
        KEEP(*(.text.pinned.card_shop_list_text))
        . = 0x800832C8 - SLOT;
        KEEP(*(.text.pinned.card_shop_list_page))
        . = 0x800835B8 - SLOT;
        KEEP(*(.text.pinned.card_shop_list_info))
        . = 0x80083780 - SLOT;
        KEEP(*(.text.pinned.card_shop_card_info))
        . = 0x80083BA8 - SLOT;
        KEEP(*(.text.pinned.card_shop_list_draw))
        . = 0x800843C0 - SLOT;
        KEEP(*(.text.pinned.card_shop_list_fill))
        . = 0x800844B8 - SLOT;
        KEEP(*(.text.pinned.card_shop_list_step))
        . = 0x800852CC - SLOT;
        KEEP(*(.text.pinned.card_shop_list_task))
        . = 0x8008536C - SLOT;
        KEEP(*(.text.pinned.card_shop_list_new))
        . = 0x80085678 - SLOT;
        KEEP(*(.text.pinned.card_shop_view_upload))
        . = 0x80085730 - SLOT;
        KEEP(*(.text.pinned.card_shop_view_show))
        . = 0x80085788 - SLOT;
        KEEP(*(.text.pinned.card_shop_view_hide))
        . = 0x800857B0 - SLOT;
        KEEP(*(.text.pinned.card_shop_view_draw_cards))
        . = 0x80085BAC - SLOT;
        KEEP(*(.text.pinned.card_shop_view_draw_backs))
        . = 0x80085CD8 - SLOT;
        KEEP(*(.text.pinned.card_shop_view_steady))
        . = 0x80085DA0 - SLOT;
        KEEP(*(.text.pinned.card_shop_view_task))
        . = 0x80085FDC - SLOT;
        KEEP(*(.text.pinned.card_shop_view_new))
        . = 0x80087CD4 - SLOT;
        KEEP(*(.text.pinned.stcrdshp_entry))
        *(.text .text.unlikely .text.hot .text.startup .rodata .rodata.* .data .data.* .bss .bss.* COMMON)
        . = ALIGN(2048);
    }
    /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.gnu.attributes) *(.note.*) }
}
