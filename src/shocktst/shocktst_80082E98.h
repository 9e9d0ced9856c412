// SHOCKTST, the vibration test: a developer tool that converts the host's text table of
// vibration patterns into the binary table, writes it back, and offers an editor that plays
// the patterns on the motors of the controller in port 0; Start returns to the stage select.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    VIB_BUFFER_BYTES = 16384, // the text and the binary table each
    VIB_PATTERNS_MOST = 2046, // 8 n + 16 bytes must fit the binary table's buffer
    VIB_EXIT_MAP = 0x1500,
    VIB_EDITOR_FILE = 190,
    VIB_TEST_PLACES = 4, // three windows and the pattern editor
    VIB_EDITOR_PLACES = 9,
    VIB_GRID_ROWS = 4, // pattern number, time, power, play
    VIB_GRID_COLUMNS = 2,
};

// The editor's labels, in the game's one-byte text, by the windows they stand in: beside the
// pattern number, each column's time and each column's power.
enum : int32_t {
    VIB_LABEL_ROW = 0,
    VIB_LABEL_TIME = 1,
    VIB_LABEL_POWER = 2,
    VIB_LABELS = 3,
    VIB_LABEL_BYTES = 32, // a label's characters, its insertion, its end
    VIB_LABEL_ROOM = VIB_LABEL_BYTES + 3, // and the insertion of record 1 that a label without one is given
};

// A label as the disc's import keeps it: its bytes, which insert the window's number once, and
// the record they insert it from (1 to 5), where the editor puts the number.
struct vib_editor_label {
    uint8_t text[VIB_LABEL_ROOM];
    uint8_t number_record;
};

struct vib_test_record {
    task_object task;
    uint8_t* table; // the binary table, VIB_BUFFER_BYTES
    uint8_t* text;  // the text table as read, VIB_BUFFER_BYTES
};
static_assert(offsetof(vib_test_record, table) == sizeof(task_object));
static_assert(sizeof(vib_test_record) <= 152);

// The pattern editor. Each actuator's array holds n x {time in frames, power}.
struct vib_pattern_record {
    task_object task;
    const uint8_t* file; // file 190, loaded and kept
    int32_t layer_key;
    int32_t column; // 0 or 1
    int32_t row;    // 0 to 3
    int32_t counters[2];
    int32_t running[2]; // 1 while the actuator plays
    int32_t pattern;    // the current pattern
    int32_t count;      // n
    uint8_t* arrays[2];
};
static_assert(offsetof(vib_pattern_record, file) == sizeof(task_object));
static_assert(sizeof(vib_pattern_record) <= 200);

// A cell of the editor's grid that the cursor can reach.
extern int32_t vib_grid_enabled[VIB_GRID_ROWS][VIB_GRID_COLUMNS];
// The labels as the disc's import keeps them. A label whose first byte is 0 was not imported:
// its windows show their numbers alone.
extern vib_editor_label vib_editor_labels[VIB_LABELS];

task_object* shocktst_entry();
void shocktst_scene(task_object* task, void* work);
void vib_test_task(task_object* task, void* work);
// The binary table of the text table's bytes: the header from the first line's count, then
// the used rows' flags, times and powers (the low 8 bits of each number). A count outside 0 to
// 2,046, more used rows than the count, or no "/" line within the bytes refuse the table: a log
// line, the table untouched, -1. Otherwise the count; the table's 8 n + 16 bytes are written.
int32_t vib_table_convert(const uint8_t* text, int32_t text_bytes, uint8_t* table);
vib_pattern_record* vib_pattern_new(int32_t n);
void vib_pattern_task(task_object* task, void* work);
