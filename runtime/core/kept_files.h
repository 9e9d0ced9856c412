// The files a run reads or keeps (the disc and its tracks, the cards, the settings, the script,
// the manifest, the state loaded, the data mods' and texture packs' files, the program itself)
// and the outputs it has opened, by device and inode: what each output is held against once it
// is opened, before anything is written, and a file replaced whole again right before its
// rename. The paths the options name are registered at the start's early comparison of them
// (same_file.h), which gives the first line of most clashes; their owners register what they
// open as they open it (the disc image by its inode, the tracks, the packs' images).
#pragma once
#include <cstdint>

enum kept_kind : int {
    KEPT_READ,   // read, and needed unchanged
    KEPT_STATE,  // a state loaded, or one saved: a state save may replace a state
    KEPT_OUTPUT, // an output written at its path
    KEPT_STREAM, // an output written through a descriptor the shell opened (/dev/stderr)
};

// What the lines call files the run reads that no option names: "PATH (the program itself)".
inline constexpr char KEPT_ROLE_PROGRAM[] = "the program itself";
inline constexpr char KEPT_ROLE_DATA_MOD_MANIFEST[] = "a data mod's manifest";
inline constexpr char KEPT_ROLE_TEXTURE_PACK_MANIFEST[] = "a texture pack's manifest";

// A file the run reads or keeps at path, of kind: the file path names, now and whenever an
// output is held against it (a card or the settings file, which their owners save anew, are
// kept so). role says what it is for a path no option names ("a data mod's manifest"): lines
// name it "PATH (ROLE)". One path registered again is one entry.
void kept_files_add(const char* path, kept_kind kind, const char* role);
// A file its owner holds open (the disc image, read as the game goes; an output): the file
// opened at path, whatever the path names later, until kept_files_closed.
void kept_files_add_open(uint64_t device, uint64_t inode, kept_kind kind, const char* path, const char* role);
// The owner closed the file it opened at path, (device, inode): from now on that entry is the
// file the path names, as for kept_files_add, since the inode may be another file's next.
void kept_files_closed(uint64_t device, uint64_t inode, const char* path);
// How the lines name path where an option gives it ("--memcard1 card.mcd", "memcard1 card.mcd
// (from the settings)"): the label of a kept file registered at that path, before or after.
void kept_files_name(const char* path, const char* label);

// The kept file or output that an output of kind at (device, inode) would share, as the lines
// name it; nullptr when the output has a file of its own. Two streams may share a file, as a
// state saved may share the state loaded. Character devices (a terminal, /dev/null) are the
// caller's: many write them without harm.
const char* kept_files_shared(uint64_t device, uint64_t inode, kept_kind kind);
// The same for what path names now (its links followed); nullptr also when it names nothing
// or a character device.
const char* kept_files_shared_at(const char* path, kept_kind kind);
