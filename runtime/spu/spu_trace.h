// The SPU trace (--spu-trace FILE): every register write, every sound-RAM transfer and the
// sound library's call lines, one text line each, ticked by the port's frame counter.
#pragma once

// Opens the file (fatal when it cannot be written) and installs the SPU hook and the sound
// library's log sink.
void spu_trace_open(const char* path);
// Removes both, writes the closing line and closes the file; nothing without a trace.
void spu_trace_close();
