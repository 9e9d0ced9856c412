// The files a run writes to paths the user names (the frame log and run record, the WAV, the
// SPU trace, the screenshots, the save states): one check and one way of opening them, without
// waiting on a FIFO, each held against the files the run reads or keeps (kept_files.h) before
// anything is written, a descriptor the shell set up written through, with the one wording for
// a path that cannot be written, and the reason a write failed at their close. Not the files
// the program reads (user_file.h) nor crash reports.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "runtime/core/durable_file.h"

enum output_write : int {
    // A log, a trace, a recording: written at its path from its first byte on, so that what was
    // written stays there whatever ends the run, and a reader can follow it as it grows.
    OUTPUT_AS_IT_GOES,
    // A record, a picture: written whole under a temporary name (durable_file) and renamed over
    // the path, so that the path holds the earlier file or the new one, never a part.
    OUTPUT_WHOLE,
    // A save state: written whole as a picture is, a new file for its owner alone (it holds the
    // stack and its guard value); it may replace the state the run loaded.
    OUTPUT_STATE,
};

struct output_file {
    const char* option; // the option that names the path ("--log"), for the line of a clash
    const char* path;
    output_write how;
    bool special;       // a terminal, a device or a FIFO that a program reads: written as it is
    bool inherited;     // a descriptor the program was started with (/dev/stderr, /dev/fd/N):
                        // written through a copy of it, never emptied nor renamed over
    FILE* stream;       // open from output_file_open (a special or inherited one's from
                        // output_file_prepare) to the close
    bool opened;        // output_file_open took it, held, and no close came since
    durable_file file;  // OUTPUT_WHOLE and OUTPUT_STATE on a regular file
    int error;          // errno of the first write that failed (output_file_failed), else 0
    bool at_close;      // error came from closing the file, after every write went through
    const char* shared; // after a refusal: the file the run reads or keeps, or the other output,
                        // that the path names, as the lines name it ("--memcard1 card.mcd")
    bool kept;          // a file written as it goes, among the run's kept files by its inode until
                        // the close, by its path after it
    uint64_t kept_device, kept_inode;
};

// Checks path before the run starts, changing nothing at it: false when it cannot be written,
// with the reason in why ("its folder does not exist", "the file is read-only"); wanted ends a
// refusal of a path that names no file ("give WANTED"). A path that exists and is no regular
// file is opened now, as it is written later: a FIFO needs its reader now (one that no program
// reads is refused, where its open would wait for one). A path that names a descriptor is
// written through that descriptor when the program was started with it open for writing, and
// refused else: any other is one of the program's own files.
bool output_file_prepare(output_file* o, const char* option, const char* path, output_write how, const char* wanted,
                         char* why, size_t size);
// Opens a prepared file for writing: a regular one at its path (OUTPUT_AS_IT_GOES) or its
// temporary file. The file opened is held against the files the run reads or keeps and the
// outputs opened before (kept_files.h) before anything is written: one of those, or a failure
// now (its folder went away since the check), gives false with the reason. A file written as it
// goes is kept itself from then on, and not emptied yet (output_file_start).
bool output_file_open(output_file* o, char* why, size_t size);
// For the outputs the start opens, each held before any is emptied: output_file_open once,
// false after the refusal's line. head is how the output's lines begin, with %s for its path
// ("--spu-trace %s: cannot write it"): the line is "port: " + head + ": " + why, or, for a file
// the run reads or keeps, "port: --log X and --memcard1 Y name one file: give --log another
// path".
bool output_file_hold(output_file* o, const char* head) __attribute__((format(printf, 2, 0)));
// Once every output the start opens is held, so that one refused leaves the others as they
// were: output_file_hold, then a regular file written as it goes is emptied before its first
// write. False after the line, as output_file_hold says it.
bool output_file_start(output_file* o, const char* head) __attribute__((format(printf, 2, 0)));
// The checks of output_file_prepare for a file that is opened later in the run, at its frame:
// nothing is opened. A path that exists and is no regular file is refused only when it is a
// folder: a FIFO's reader may start later.
bool output_file_check(const char* path, output_write how, const char* wanted, char* why, size_t size);
// A regular file written as it goes, which can be rewritten in place (the WAV's header); a
// pipe or a descriptor the shell set up cannot.
bool output_file_rewritable(const output_file* o);
// Right after a write to the stream failed: its errno, the first failure's, is the reason the
// file is not whole.
void output_file_failed(output_file* o);
// Flushes and closes the file: 0, or the errno of what failed (the first failed write's). A file
// written as it goes keeps what was written; a whole one that failed is given up, and the file
// at path stays as it was. Right before a whole file's rename its path is held against the
// files the run reads or keeps again: one of those stays as it was (EEXIST, shared set).
int output_file_close(output_file* o);
// The reason of an error of output_file_close, for its line: "it names the same file as
// --memcard1 card.mcd: that file is kept as it was", or the error's text.
void output_file_reason(const output_file* o, int error, char* out, size_t size);
