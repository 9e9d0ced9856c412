// The two memory cards as raw 128 KB .mcd image files: opened (or created) at start-up, held in
// memory, and written back whole after every change. Not the card's file system (card_fs.h).
#pragma once

// Slot 0 or 1 (shown to the user as 1 and 2); no path: a new card kept only in memory.
void memcard_open(int slot, const char* path);
// Writes the slot's image to its file as a durable file (runtime/core/durable_file.h), so a
// crash leaves either the old or the new card; nothing for a card kept in memory.
void memcard_write_back(int slot);
// True when the two slots' paths name one file, or one path is the other's temporary file
// (by device and inode, or by folder and name for a file that does not exist yet).
bool memcard_paths_clash(const char* path1, const char* path2);
