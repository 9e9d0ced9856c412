// The advisory lock by which a running game holds a file against other games (its memory
// cards, its debug channel's path). Not the files themselves nor what the lock guards.
#pragma once

// Where tests stand in for a file system without locks: the call that takes the lock, with
// flock's arguments and result.
extern int (*file_lock_call)(int fd, int operation);

// flock's lock, which belongs to the open file rather than to the process as fcntl's does, so
// that closing another descriptor of the file never drops it and a second open of the file in
// this process is refused as another game's is. 0 when taken; EWOULDBLOCK when another open
// file holds it; or the error of a file system without locks.
int file_lock_try(int fd);
// Whether path still names the file open at fd: false once the file was renamed over or removed.
bool file_is_named(int fd, const char* path);
