// Whether two paths name one file: what keeps a run from writing one of its files over
// another (both card slots on one image, a WAV over the disc). Not the files' opening.
#pragma once

// True when a and b name one file, or one is the other's temporary file ("PATH.tmpPID" of this
// process, durable_file.h). Each path is taken where its symbolic links lead, also to a file that
// does not exist yet, then compared by device and inode where both exist, else by folder (its
// device and inode) and name. A path that names a descriptor (/dev/stdout) is compared by the
// file the descriptor is open on.
bool paths_name_one_file(const char* a, const char* b);
