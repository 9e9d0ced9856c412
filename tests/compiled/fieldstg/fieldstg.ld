/* FIELDSTG in the tier-1 slot (inside the section "." counts from the slot): the routines other code calls by address where it expects them,
   field_stage_info at its address, everything else where it falls; the events' code after
   field_stage_entry, so that code of every optimisation level fits before it. */
ENTRY(field_stage_entry)
SLOT = 0x80082CB0;
SECTIONS {
    .image SLOT : {
        EXCLUDE_FILE(*field_transitions.c.o *field_transitions.o *field_events.c.o *field_events.o) *(.text .text.unlikely .text.hot .text.startup)
        . = 0x80087580 - SLOT;
        KEEP(*(.text.pinned.field_stage_entry))
        *field_events*(.text .text.unlikely .text.hot .text.startup)
        . = 0x8008B770 - SLOT;
        KEEP(*(.text.pinned.field_leave))
        . = 0x8008BFA4 - SLOT;
        KEEP(*(.text.pinned.field_event_by_id))
        . = 0x8008C000 - SLOT;
        KEEP(*(.text.pinned.field_open_screen))
        KEEP(*(SORT_BY_NAME(.rodata.field_funcs.*)))
        EXCLUDE_FILE(*field_stage_info.c.o *field_stage_info.o) *(.rodata .rodata.* .data .data.* .bss .bss.* COMMON)
        . = 0x80098000 - SLOT;
        KEEP(*(.text.pinned.field_transition_new))
        . = 0x80098080 - SLOT;
        KEEP(*(.text.pinned.field_transition_task))
        . = 0x80098100 - SLOT;
        KEEP(*(.text.pinned.field_exit_iris))
        . = 0x80098180 - SLOT;
        KEEP(*(.text.pinned.field_battle_transition))
        *field_transitions*(.text .text.unlikely .text.hot .text.startup)
        . = 0x80099D80 - SLOT;
        *field_stage_info*(.data .data.* .bss .bss.* COMMON)
        . = ALIGN(2048);
    }
    /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.gnu.attributes) *(.note.*) }
}
