// GP0 word lists as text, for tests, pictures and the gp0-replay tool: one 32-bit hexadecimal
// word per line (with or without "0x"), blank lines and text after "#" ignored, and
// "GP1 xxxxxxxx" lines accepted and ignored (never ending a transfer in progress).
#pragma once

// Feeds every word of the text, in order, through gpu_write_gp0. Returns 0, or the number of
// the first line that is not a word (nothing after it is fed).
int gp0_feed_text(const char* text);
