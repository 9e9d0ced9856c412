// Input scripts: a JSON list of steps that drives both pads, waits for scenes, memory values
// and frames, writes game memory, takes checkpoints and video-memory dumps, and resets the
// game, once per vsync. Not the reading of the file's steps (script_parse).
#pragma once

struct state_stream;

// Start-up ("--script"): reads and checks the whole file; every fault is fatal.
void script_load(const char* path);
// Once per vsync from the tick, after the frame log and the input poll.
void script_tick();
// 1 while a script is loaded: it owns both pad ports.
int script_running();
// The runner's state blocks: "name", "index", "started", "held", "reset_pending", "frame0".
void script_state(state_stream* s);
// "frame=%ld stage=%d file=%d map=0x%X rnd=%d held=0x%04X" (and " held2=0x%04X" with "pad2").
void script_status_text(char (&out)[128]);
