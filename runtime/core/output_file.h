// The files a run writes to paths the user names (the frame log and run record, the WAV, the
// SPU trace, the screenshots): one check and one way of opening them, without waiting on a
// FIFO, with the one wording for a path that cannot be written, and the reason a write failed
// at their close. Not the files the program reads (user_file.h) nor crash reports.
#pragma once
#include <cstddef>
#include <cstdio>

#include "runtime/core/durable_file.h"

struct output_file {
    const char* path;
    FILE* stream;      // open from output_file_open to its close or discard
    bool durable;      // a regular file: written under a temporary name, renamed into place at the close
    durable_file file;
    int error;         // errno of the first write that failed (output_file_failed), else 0
};

// Opens path for writing. A regular file, or a new one, is written under a temporary name
// (durable_file) and takes its place at the close; a path that exists and is no regular file
// (a terminal, a device, a FIFO that a program reads) is written as it is. False when path
// cannot be written (a folder, a missing folder, a read-only file, a FIFO that no program
// reads), with the reason in why ("its folder does not exist"); wanted ends a refusal of a
// path that names no file ("give WANTED").
bool output_file_open(output_file* o, const char* path, const char* wanted, char* why, size_t size);
// The same checks for a file that is written later in the run: nothing is left at path. A
// path that exists and is no regular file is refused only when it is a folder: a FIFO's
// reader may start later.
bool output_file_check(const char* path, const char* wanted, char* why, size_t size);
// Right after a write to the stream failed: its errno, the first failure's, is the reason the
// file cannot be put in place.
void output_file_failed(output_file* o);
// From the game's start on: a run that ends by a signal puts what was written so far in place
// (durable_keep_when_abandoned).
void output_file_keep_when_abandoned(output_file* o);
// Flushes the file and puts it in place: 0, or the errno of what failed (the first failed
// write's). A durable file that failed is given up: the file at path stays as it was.
int output_file_close(output_file* o);
// Gives the file up: a durable one stays as it was before the run.
void output_file_discard(output_file* o);
