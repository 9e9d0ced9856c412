// The debug channel: one client on a Unix stream socket sends JSON requests, one per line,
// and gets one JSON reply line each. This pair owns the socket and the line protocol; the
// ops themselves are debug_ops.
#pragma once
#include <cstdint>

#include "runtime/debug/debug_request.h"

// The lock file beside the socket ("SOCKET.lock"), empty, by which a game holds its path.
constexpr char DEBUG_LOCK_SUFFIX[] = ".lock";

// Start-up ("--debug"): takes the path by the lock file beside it (the path and ".lock", held
// until exit) and listens there, removing a socket file that nothing answers on; fatal when it
// cannot; a path that another running game holds ends the run with 64.
void debug_listen(const char* socket_path);
int debug_open();
// Once per vsync from the tick.
void debug_poll();
// From the pause loop, every 20 ms while paused.
void debug_serve();
// The pause loop's wait between polls: up to ms, ended early by a request or a client that
// connects or leaves, so a paused game answers at once; a plain sleep without a channel.
void debug_wait(int32_t ms);
// After the pause loop ends: a pending reset or state load.
void debug_take_jumps();
// From the save-state step at the end of a vsync: a requested save can be written now.
void debug_state_saved();
// At exit: closes the sockets and removes the socket file and the lock file if they are still ours.
void debug_close();

// For the ops: one reply line to the client (nothing without a client). members is a
// printf format for the members after "ok"; "" for none.
void debug_reply_ok(debug_id id, const char* members, ...) __attribute__((format(printf, 2, 3)));
void debug_reply_error(debug_id id, const char* message, ...) __attribute__((format(printf, 2, 3)));
// 1 while the pause loop serves the channel.
int debug_serving_paused();
