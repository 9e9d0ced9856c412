// Paths that name a descriptor of this process (/dev/stdout, /dev/fd/N, /proc/self/fd/N, also
// through links), and the descriptors the program was started with: the streams the shell set
// up, which an output named so is written through. Not the writing itself (output_file.h).
#pragma once

// Notes the descriptors open now: called first in main, before the program opens any.
void descriptors_note_inherited();
// The descriptor that path names, its links followed (/dev/stderr names 2), or -1 when it names
// a file.
int descriptor_named(const char* path);
// Whether descriptor fd was open when the program started.
bool descriptor_inherited(int fd);
// Whether path names a descriptor the program was started with.
bool names_inherited_descriptor(const char* path);
