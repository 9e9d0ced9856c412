// The SPU trace (--spu-trace FILE): every register write, every sound-RAM transfer and the
// sound library's call lines, one text line each, ticked by the port's frame counter.
#pragma once

// Opens the file as the frame log's is opened (output_file.h) and installs the SPU hook and
// the sound library's log sink. False when the path cannot be written, after the line on
// stderr ("port: --spu-trace PATH: cannot write it: its folder does not exist"), with
// nothing left open.
bool spu_trace_open(const char* path);
// From the game's start on: a run that ends by a signal puts the lines so far in place.
void spu_trace_keep_when_abandoned();
// Removes both and gives the file up, which stays as it was: a start-up that ends before the
// game.
void spu_trace_discard();
// Removes both, writes the closing line and puts the file in place; a failure is logged
// ("--spu-trace PATH: cannot write it: REASON"). Nothing without a trace.
void spu_trace_close();
