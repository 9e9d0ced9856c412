/* WSTAG235's entry, where the field's map table names it. */
STAGE_ENTRY = 0x800A5E78;
INCLUDE ../wstag.ld
