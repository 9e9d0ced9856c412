// The SPU trace (--spu-trace FILE): every register write, every sound-RAM transfer and the
// sound library's call lines, one text line each, ticked by the port's frame counter.
#pragma once

// Checks the path as the frame log's is checked (output_file.h), changing nothing at it. False
// when it cannot be written, after the line on stderr ("port: --spu-trace PATH: cannot write
// it: its folder does not exist").
bool spu_trace_check(const char* path);
// Right before the first frame: opens the checked file at its path and holds it against the
// files the run reads or keeps (output_file.h), not emptied yet. False after the line on stderr
// when it cannot be opened now, or names such a file.
bool spu_trace_hold();
// Once every output is held: the file (held first when it is not yet) is emptied, and the SPU
// hook and the sound library's log sink installed. The lines are written as they come, each
// frame's flushed when the next one begins, so that what was written stays at any end of the
// run. False after the line on stderr when the file cannot be opened or emptied now.
bool spu_trace_open();
// Removes both, writes the closing line and closes the file; a failure is logged ("--spu-trace
// PATH: cannot write it: REASON; the lines before it are kept"). Nothing without a trace.
void spu_trace_close();
