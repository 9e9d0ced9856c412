// The stage scripts' two-way choice prompts: the field's prompt with each prompt event's question
// (file + language, entry) and the events its two answers start.
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_builtin.h"
#include "src/wstag/wstag_choice_menus.h"

namespace {

struct prompt {
    int32_t event;
    field_choice_record record;
};

constexpr uint32_t entry(uint32_t file, uint32_t n) { return file << 16 | n; }

const prompt prompts[] = {
    {9, {entry(274, 2), {13, 14}}},          // WSTAG210
    {1510, {entry(274, 53), {58, 1511}}},    // WSTAG210
    {1512, {entry(274, 54), {53, 1513}}},    // WSTAG220
    {1514, {entry(274, 55), {55, 1515}}},    // WSTAG220
    {1516, {entry(274, 56), {56, 1517}}},    // WSTAG220
    {1518, {entry(288, 5), {59, 1519}}},     // WSTAG270
    {1520, {entry(288, 6), {65, 1521}}},     // WSTAG270
    {1522, {entry(274, 57), {57, 1523}}},    // WSTAG280
};

} // namespace

task_object* wstag_choice_prompt_new(task_object* event) {
    const int32_t id = ((field_event*)event)->id;
    for (const prompt& p : prompts)
        if (p.event == id) return field_choice_open(&p.record);
    return field_choice_new(event);
}
