// The BIOS's events, root counters and critical sections as the game reaches them. Only the
// vsync counter (root counter 3) is modelled; the hardware timers end the run.
#pragma once
#include <cstdint>

struct state_stream;

using event_handler = void (*)();

enum : uint32_t {
    EVENT_HANDLE_BASE = 0xF1000000,
    EVENT_CLASS_SW_CARD = 0xF4000001,
    EVENT_CLASS_HW_CARD = 0xF0000011,
    EVENT_CLASS_RCNT3 = 0xF2000003,
    EVENT_SPEC_COUNTER = 0x0002,
    EVENT_SPEC_DONE = 0x0004,
    EVENT_SPEC_NO_CARD = 0x0100,
    EVENT_SPEC_NEW_CARD = 0x2000,
    EVENT_SPEC_ERROR = 0x8000,
    EVENT_MODE_CALL = 0x1000, // the handler is called; any other mode marks the event ready
    EVENT_FREE = 0,
    EVENT_DISABLED = 0x1000,
    EVENT_ENABLED = 0x2000,
    EVENT_READY = 0x4000,
    RCNT_BASE = 0xF2000000,
    RCNT_EVENTS = 0x1000, // mode bit: the counter raises its events
};

uint32_t OpenEvent(uint32_t event_class, uint32_t spec, uint32_t mode, event_handler handler);
int32_t CloseEvent(uint32_t handle);
int32_t EnableEvent(uint32_t handle);
int32_t DisableEvent(uint32_t handle);
int32_t WaitEvent(uint32_t handle);
int32_t psyq_event_test(uint32_t handle);
void psyq_event_deliver(uint32_t event_class, uint32_t spec);

int32_t SetRCnt(uint32_t counter, uint32_t target, uint32_t mode);
int32_t StartRCnt(uint32_t counter);
int32_t StopRCnt(uint32_t counter);
uint32_t GetRCnt(uint32_t counter);
int32_t ResetRCnt(uint32_t counter);
// Once per vsync step, after the card step: counter 3 counts and raises its events.
void psyq_rcnt_vsync_tick();

int32_t EnterCriticalSection();
void ExitCriticalSection();
void ChangeClearPad(int32_t value);

void psyq_events_reset();
void psyq_events_state_register(state_stream* s);

inline constexpr int EVENT_SLOTS = 32;
inline constexpr int RCNT_COUNT = 4;

struct bios_event {
    uint32_t event_class;
    uint32_t spec;
    uint32_t mode;
    uint32_t state;
    event_handler handler;
};
static_assert(sizeof(bios_event) == 24, "saved as it is");

struct root_counter {
    uint32_t target;
    uint32_t mode;
    uint32_t started;
    uint32_t count;
};

extern bios_event psyq_events[EVENT_SLOTS];
extern root_counter psyq_rcnt[RCNT_COUNT];
extern int32_t psyq_crit_depth;
