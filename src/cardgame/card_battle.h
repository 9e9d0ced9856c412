// The card battle's match record: the card-game task object with the whole state of one match
// (both sides' zones, the play stack, the play records, the running action's work area), and
// the constants that the card battle's steps share. Its layout is the port's own.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/task.h"

struct card_screen;

enum : int32_t {
    CARD_SIDES = 2,
    CARD_DECK_CARDS = 40,
    CARD_HAND_SLOTS = 40, // scripts add cards beyond ten before they discard down to ten
    CARD_HAND_LIMIT = 10,
    CARD_COUNTERS = 5,
    CARD_COUNTER_MAX = 99,
    CARD_MATCH_SLOTS = 189, // 0-39 side 0's deck, 40-79 side 1's, 80-188 fixed picture cards
    CARD_SIDE1_FIRST_SLOT = 40,
    CARD_STACK_ENTRIES = 3,
    CARD_RECORDS_PER_SIDE = 6,
    CARD_RECORD_PLACES = 12, // side 0's places 0-5, side 1's 6-11
    CARD_RECORD_WORDS = 7,
    CARD_LIST_POSITIONS = 40,
    CARD_COUNTER_LIST_BYTES = 36, // 20 opponent entries, 14 fixed, the 255 end
    CARD_DIM_FLAGS = 40,
    CARD_GAME_PLACES = 7,
    CARD_CHILD_LOADER = 0,
    CARD_CHILD_FADE = 1,
    CARD_CHILD_SCREEN = 6,
    CARD_ACTION_LAST = 174,
    CARD_NOT_DISCARDED = 13, // the card index that leaves no card in a discard list
};

// Action status: who runs this frame.
enum : uint8_t {
    CARD_STATUS_COMMAND = 0,
    CARD_STATUS_ACTION = 1,
    CARD_STATUS_RESOLVE = 2,
    CARD_STATUS_MENU = 3,
};

// End stage of the match.
enum : uint8_t { CARD_END_RUNNING = 0, CARD_END_FADING = 1, CARD_END_OVER = 2 };

// What the turn step does next frame with view_request (the table view) and dim_request (the
// dim flags); 0 asks nothing.
enum : uint8_t { CARD_VIEW_SHOW = 1, CARD_VIEW_HIDE = 2, CARD_DIM_CLEAR = 1, CARD_DIM_SET = 2 };
// Ticks of a screen flash, and of one that darkens.
enum : int32_t { CARD_FLASH_TICKS = 10, CARD_FLASH_DARK_TICKS = 15 };

struct card_battle_player {
    int16_t first_total;
    int16_t second_total;
    int16_t deck_position; // the deck is entries position..39
    int16_t discard_count;
    int16_t deck_remaining;
    int16_t hand_count;
    uint8_t counters[CARD_COUNTERS];
    uint8_t side;
    uint8_t bouts_won;
    int16_t deck[CARD_DECK_CARDS];
    int16_t hand[CARD_HAND_SLOTS];
    int16_t discard[CARD_DECK_CARDS];
};

// The running action's work area: owned by the action handlers, re-initialised by each entry.
struct card_action_work {
    uint8_t step;
    uint8_t pending_step;
    int32_t timer;
    int32_t words[4];
    int32_t mode;
    int32_t cursor;
    int32_t selection_result;
    uint8_t selection_count;
    uint8_t chooser;
    uint8_t choice_flags[CARD_LIST_POSITIONS];
    uint8_t marks[CARD_LIST_POSITIONS];
};

struct card_stack_entry {
    int16_t slot;
    int16_t link;
    uint8_t side;
    uint8_t kind;
    uint8_t chosen;
};

// One card played on the table.
struct card_play_record {
    int16_t slot;
    int16_t first_modifier;
    int16_t second_modifier;
    int16_t first_value;
    int16_t second_value;
    int16_t owner; // low byte: the side whose discard list takes it, 2 for a token; high: who played it
    int16_t serial; // low byte
};
static_assert(sizeof(card_play_record) == CARD_RECORD_WORDS * 2);

struct card_side_records {
    uint8_t count;
    card_play_record records[CARD_RECORDS_PER_SIDE];
};

// The screen's banner record, which the battle menu saves with the action work area.
struct card_banner_record {
    int32_t layout; // 0-3
    int32_t message;
    int16_t count, duration, row;
    uint8_t state; // 0 idle, 1 opening, 2 open, 4 confirming, 5 closing
    uint8_t style; // 0 no cursor, 1-3 with the cursor
};

struct card_battle_state;
struct card_battle_funcs {
    void (*shuffle)(card_battle_state* state, int32_t start, int32_t count);
    void (*sort)(card_battle_state* state, int16_t* list, int32_t range, int32_t flags);
    void (*play_selected)(card_battle_state* state, int32_t side);
    void (*record_play)(card_battle_state* state, int32_t side, int32_t slot);
    int32_t (*eval_combo)(card_battle_state* state, int32_t side, int32_t mask);
};

struct card_battle_state {
    task_object task;
    int16_t slot_map[CARD_MATCH_SLOTS];
    uint8_t slot_count;
    int16_t opponent_deck[CARD_DECK_CARDS];
    int16_t player_deck[CARD_DECK_CARDS];
    uint8_t opponent_number;
    uint8_t banner_value;
    int16_t deck_choice;
    int32_t reward_item;
    uint8_t* opponent_file;
    uint8_t action_status;
    uint8_t opening_side;
    uint8_t previous_command, next_command, current_command;
    uint8_t command_substep;
    int32_t command_counter;
    uint8_t bout_number;
    uint8_t bout_winner;
    uint8_t player_lost;
    uint8_t end_stage;
    uint8_t remembered_card;
    uint8_t remembered_count;
    uint8_t flash_request;
    uint8_t play_serial;
    struct {
        uint8_t position, availability;
    } deck_order[CARD_DECK_CARDS];
    struct {
        uint8_t group, plan_flag;
        int16_t priority;
    } plan[CARD_DECK_CARDS];
    uint8_t counter_list[CARD_COUNTER_LIST_BYTES];
    uint8_t available_end, deck_tail;
    uint8_t current_action, next_action;
    card_action_work work;
    uint8_t view_state, view_request, next_view, view_flag, dim_request;
    uint8_t dim_flags[CARD_DIM_FLAGS];
    int32_t list_view[5];
    struct {
        uint8_t step;
        uint8_t two_entries;
        uint8_t depth_at_start;
        int16_t script_position;
        int16_t loop_counter;
        int16_t loop_start;
        int32_t step_counter;
        int32_t step_timer;
    } resolve;
    struct {
        uint8_t step;
        uint8_t row;
        uint8_t saved_current, saved_next;
        card_action_work saved_work;
        card_banner_record saved_banner;
    } menu;
    struct {
        uint8_t state;
        int8_t depth;
        uint8_t passes;
        uint8_t opening_side;
        uint8_t chooser;
        uint8_t chooser_result; // 255: none
        int32_t wait_timer;
    } choice;
    card_stack_entry stack[CARD_STACK_ENTRIES];
    card_battle_player players[CARD_SIDES];
    card_side_records records[CARD_SIDES];
    card_battle_funcs funcs;
};

// The card screen kept in the card-game task's child place 6.
card_screen* card_game_screen(card_battle_state* state);
