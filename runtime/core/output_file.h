// The files a run writes to paths the user names (the frame log and run record, the WAV, the
// SPU trace, the screenshots): one check and one way of opening them, without waiting on a
// FIFO, with the one wording for a path that cannot be written, and the reason a write failed
// at their close. Not the files the program reads (user_file.h) nor crash reports.
#pragma once
#include <cstddef>
#include <cstdio>

#include "runtime/core/durable_file.h"

enum output_write : int {
    // A log, a trace, a recording: written at its path from its first byte on, so that what was
    // written stays there whatever ends the run, and a reader can follow it as it grows.
    OUTPUT_AS_IT_GOES,
    // A record, a picture: written whole under a temporary name (durable_file) and renamed over
    // the path, so that the path holds the earlier file or the new one, never a part.
    OUTPUT_WHOLE,
};

struct output_file {
    const char* path;
    output_write how;
    bool special;      // a terminal, a device or a FIFO that a program reads: written as it is
    FILE* stream;      // open from output_file_open (a special file's from output_file_prepare) to the close
    durable_file file; // OUTPUT_WHOLE on a regular file
    int error;         // errno of the first write that failed (output_file_failed), else 0
};

// Checks path before the run starts, changing nothing at it: false when it cannot be written,
// with the reason in why ("its folder does not exist", "the file is read-only"); wanted ends a
// refusal of a path that names no file ("give WANTED"). A path that exists and is no regular
// file is opened now, as it is written later: a FIFO needs its reader now (one that no program
// reads is refused, where its open would wait for one).
bool output_file_prepare(output_file* o, const char* path, output_write how, const char* wanted, char* why,
                         size_t size);
// Opens a prepared file for writing: a regular one at its path, emptied (OUTPUT_AS_IT_GOES), or
// its temporary file (OUTPUT_WHOLE). False with the reason when that fails now (its folder went
// away since the check).
bool output_file_open(output_file* o, char* why, size_t size);
// The checks of output_file_prepare for a file that is opened later in the run, at its frame:
// nothing is opened. A path that exists and is no regular file is refused only when it is a
// folder: a FIFO's reader may start later.
bool output_file_check(const char* path, output_write how, const char* wanted, char* why, size_t size);
// A regular file written as it goes, which can be rewritten in place (the WAV's header); a
// pipe cannot.
bool output_file_rewritable(const output_file* o);
// Right after a write to the stream failed: its errno, the first failure's, is the reason the
// file is not whole.
void output_file_failed(output_file* o);
// Flushes and closes the file: 0, or the errno of what failed (the first failed write's). A file
// written as it goes keeps what was written; a whole one that failed is given up, and the file
// at path stays as it was.
int output_file_close(output_file* o);
