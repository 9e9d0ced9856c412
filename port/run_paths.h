// The paths a run names, checked before anything is opened for writing: no output lands on a
// file the run reads or keeps (the disc and the tracks its sheet names, the cards, the settings
// file, the input script, the game data manifest, the data mods' and texture packs' manifests,
// the program itself) nor on another output, and the debug channel's socket and the crash
// reports' folder can be made where they are asked for. Not the outputs' own checks, which their
// owners make (framelog_check and the others), nor the hold of each output as it is opened
// (kept_files.h).
#pragma once

struct port_options;

// True when every output has a file of its own. Else false after one line on stderr that names
// both options ("port: --wav game.bin and --disc game.bin name one file: give --wav another
// path"). Paths are compared where their links lead, and by device and inode where the files
// exist. A state file that is both loaded and saved, one option repeated on one path (two
// screenshots at two frames), and outputs on one stream the program was started with
// (/dev/stderr) are allowed. Called after the data mods' scan; the files the run reads or keeps
// go to the kept files (kept_files.h) with their labels.
bool run_paths_apart(const port_options& o);

// True when the debug channel can listen at path: not longer than a socket's path may be, in a
// folder that exists, no file there but a socket (one that a game left is replaced), and no file
// at its lock file's path but an empty one (a game's, left or held). Else
// false after the line on stderr ("port: --debug PATH: its folder does not exist").
bool debug_socket_path_usable(const char* path);

// True when the crash reports' folder is one, or is not made yet. Else false after the line on
// stderr ("port: --crash-dir notes.txt: a file, not a folder: give the folder for the crash
// reports").
bool crash_dir_usable(const char* dir);
