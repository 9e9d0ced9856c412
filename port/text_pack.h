// The text pack: replacement strings for the game's English text files, rebuilt into each
// file as the game's CD loader finishes reading it. Not the texture packs.
#pragma once
#include <cstddef>
#include <cstdint>

enum : uint32_t {
    TEXT_PACK_MAX_BYTES = 67108864,
    TEXT_PACK_MAX_FILES = 50,
    TEXT_PACK_REBUILT_MAX = 524288,
    TEXT_TABLE_MAX_STRINGS = 4999,
    TEXT_KEY_STRING_TABLE = 0xFFFF, // the single string table of files 2 to 275
};

// Loads the pack ("QLM_PORT_TEXT_PACK", else mods/preset_language/NAME beside the program);
// 1 when it is in use. Every failure is one log line and leaves the game in English.
int32_t textpack_load(const char* name);
// Drops the loaded pack.
void textpack_unload();
// The sectors the CD loader gives a file's buffer: a text file the pack makes longer gets
// room for its rebuilt size; every other file the game's count.
uint32_t textpack_file_sectors(uint32_t file_id);
// After the CD loader filled buffer (a game heap block) with file_id: rebuilds it in place.
void text_pack_rebuild_file(uint32_t file_id, uint8_t* buffer);

// 1 for the fifty English text files (1..350, id mod 7 = 3).
int32_t textpack_is_text_file(uint32_t file_id);
// The string count of a table at offset t, or 0 when no string table is there.
uint32_t textpack_table_count(const uint8_t* file, size_t size, size_t t);
// CRC-32 as zlib and PNG compute it.
uint32_t textpack_crc32(const uint8_t* data, size_t size);
