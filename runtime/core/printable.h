// Text of the user's (paths above all) made fit for one line of a log or a status bar: every
// byte stays readable and a message stays one line. Not for files the programs write (JSON has
// its own escapes).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Writes text into out as one line: valid UTF-8 as it is; a line feed, a carriage return and a
// tab as "\n", "\r" and "\t"; every other control character (C0, DEL, C1) and every byte that is
// no part of valid UTF-8 as "\xHH"; a backslash as it is ("\TEST.EXE;1"), but as "\\" where
// what follows it would read as one of these escapes (n, r, t, x or a backslash). Cut at a whole
// character or escape where out is full; always terminated (size > 0). Returns out.
char* printable_into(std::string_view text, char* out, size_t size);
// The same, whole.
std::string printable(std::string_view text);
// The text that printable made line into, byte for byte: what a reader of another program's
// lines takes a path from ("port: crash report: PATH"). An escape it does not know stays as it
// is.
std::string printable_decode(std::string_view line);
