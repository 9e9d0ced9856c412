// The two memory cards as raw 128 KB .mcd image files: opened (or created) at start-up, held in
// memory, and written back whole once a sequence of the game's changes ends (card_fs.h). Not
// the card's file system.
#pragma once

// Slot 0 or 1 (shown to the user as 1 and 2); no path: a new card kept only in memory. A file
// without write permission for anyone is read and never written: each change is refused. The
// file stays locked (flock) until the process ends, or the slot is opened again; false, with
// the line that says so and no card in the slot, when another running game holds it, the path
// names no file (a FIFO, a device, a folder), or the file is missing and another program holds
// its folder's lock for more than a few seconds (a game stopped while it creates a card there):
// the wait is said at once.
bool memcard_open(int slot, const char* path);
// At an orderly exit: a sequence of changes still held (a save being written) is given up, and
// the card file stays as it was before it.
void memcard_finish();
