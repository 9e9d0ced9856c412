// The --print-game-data report read back: its items by name and their keys; and the import's
// own items by name.
#pragma once
#include <string>

#include "port/game_data.h"
#include "runtime/core/json.h"

// The game's import item of the name (game_data_declare()); null when it has none.
const game_data_item* game_data_item_named(const char* name);

// A key's string or number; "(none)" and -1 when the object or the key is missing or of
// another kind.
std::string text_of(const json_node* object, const char* key);
double number_of(const json_node* object, const char* key);

// The report parsed (text that does not parse is a test failure, with its start shown).
struct game_data_report {
    json_node* root = nullptr;
    explicit game_data_report(const std::string& text);
    ~game_data_report();
    game_data_report(const game_data_report&) = delete;
    game_data_report& operator=(const game_data_report&) = delete;
    // The item of the name; null when the report has none.
    const json_node* item(const std::string& name) const;
    std::string text(const std::string& name, const char* key) const { return text_of(item(name), key); }
    double number(const std::string& name, const char* key) const { return number_of(item(name), key); }
};

// Runs --print-game-data's import and report on the disc in the drive, in this process: its
// status, with the report it wrote and what it logged on stderr.
int printed_game_data(std::string* report, std::string* log);
