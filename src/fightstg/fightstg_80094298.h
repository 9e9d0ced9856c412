// The battle's form menu: the forms of the current fighter's creature with an info panel beside
// them; also the forms list that the incoming-form menu shows.
#pragma once
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    BATTLE_FORMS = 4, // the base form and up to three set forms
    BATTLE_FORM_MENU_PLACES = 7, // 0 the cursor, 1 to 4 the rows, 5 and 6 the info panels
    BATTLE_INFO_PAGES = 3,
};

struct battle_form_menu {
    task_object task;
    int32_t* result;
    int32_t creature;
    int32_t info_page; // 0 to 2
    int32_t last_row;
    int16_t forms[BATTLE_FORMS];
    int32_t form_count;
};

// The creature's base form, then each set form whose species id is 3 or more; → their count.
int32_t battle_creature_forms(int32_t creature, int16_t* forms);
// The party's current fighter's form: its species, or its slot_word1 while its slot_flag is set.
int32_t battle_current_form();
// The species name of forms[i] in the windows of places first + i; the others hidden; the
// row of form highlight in the highlight colour.
void battle_form_names(task_object* menu, int32_t first, const int16_t* forms, int32_t count, int32_t highlight);

// The info panel of a menu's places first and first + 1 that is in use leaves (draws once more and
// ends) and a new one for (creature, page, row) takes the other place, ending any panel still there.
void battle_info_panel_replace(task_object* menu, int32_t first, int32_t creature, int32_t page, int32_t row);

void battle_form_menu_texts(battle_form_menu* menu);
void battle_form_menu_task(task_object* task, void* work);
