// Reading an input script: the JSON text checked whole and turned into step records; every
// fault comes back as its text. Not the running of the steps (input_script).
#pragma once
#include <cstddef>
#include <cstdint>

enum script_step_kind : uint32_t {
    SCRIPT_WAIT_STAGE,
    SCRIPT_WAIT_MAP,
    SCRIPT_WAIT_MEM,
    SCRIPT_WAIT_FRAMES,
    SCRIPT_PRESS,
    SCRIPT_WALK,
    SCRIPT_RESET,
    SCRIPT_CHECKPOINT,
    SCRIPT_VRAM,
    SCRIPT_WRITE_MEM,
    SCRIPT_NO_STEP, // a press without "until"
};

enum : uint32_t { SCRIPT_NAME_SIZE = 256, SCRIPT_DATA_MAX = 256, SCRIPT_ERROR_SIZE = 512 };

// A wait condition: a wait step's own, or a press's "until".
struct script_condition {
    script_step_kind kind;  // SCRIPT_WAIT_STAGE, _MAP, _MEM, or SCRIPT_NO_STEP
    int32_t value;          // stage, map id, or the memory value as a 32-bit word
    int32_t has_word0;
    uint32_t word0;
    uint32_t address;
    uint32_t size;          // 1, 2 or 4
    int32_t is_signed;
};

struct script_step {
    script_step_kind kind;
    int64_t timeout;
    script_condition condition;
    uint16_t buttons;
    int32_t port;
    int64_t frames;        // press, wait_frames, vram
    int64_t release;
    int64_t repeat;        // -1 when absent
    double x, y, tol;
    const char* name;      // checkpoint, vram: in the program's texts, or the default's
    int32_t image;
    uint32_t address;      // write_mem
    uint32_t data_count;   // 0: value, size and mask
    const uint8_t* data;   // data_count bytes in the program's texts
    uint32_t value, size, mask;
};

struct script_program {
    char name[SCRIPT_NAME_SIZE];
    int64_t max_frames;
    int64_t default_timeout;
    int32_t pad2;
    int32_t step_count;
    script_step* steps;
    // The steps' names and data in one block, which their pointers point into: a step holds
    // only what its own text gave, so a long script costs memory in proportion to its file.
    uint8_t* texts;
};

// Told once of each member that the reader does not know and so ignores: the 1-based number of
// its step (0 for the file as a whole) and its name ("until.tiemout" inside a press's until).
using script_unknown_member = void (*)(const void* context, int step, const char* member);

// 1 with the program (free it with script_program_free); 0 with the error text and the
// 1-based number of the step at fault (0 for the file as a whole). path names the default.
// Members it does not know go to unknown, when given, as they are met.
int script_parse(const char* text, size_t length, const char* path, script_program* out, int* error_step,
                 char (&error)[SCRIPT_ERROR_SIZE], script_unknown_member unknown = nullptr,
                 const void* unknown_context = nullptr);
void script_program_free(script_program* program);
const char* script_step_name(script_step_kind kind);
