// The debug channel's ops: what each request does, the operations whose reply comes later
// (step, wait, a synchronous pad press, a save at the end of the vsync), the channel's pads,
// and the deferred reset and state load. Not the socket (debug_channel).
#pragma once

struct json_node;

// One parsed request line.
void debug_ops_handle(const json_node* request);
// An operation or a jump is pending: the next request lines wait.
int debug_ops_busy();
// Each vsync before requests are served: finishes pad, step and wait operations and
// applies the channel's pads.
void debug_ops_poll();
// Performs a pending reset or state load (does not return then).
void debug_ops_take_jumps();
void debug_ops_state_saved();
// The client left: its pending operation is forgotten and its pads are given back.
void debug_ops_forget();
// 1 while the channel holds the port (0 or 1): the window's input leaves it alone.
int debug_ops_owns_pad(int port);
