/*
 * Runs the game-data import inside the test process and reads its printed JSON back.
 * printed_game_data collects the report through a temporary file and the log through gtest's
 * stderr capture. A game_data_report then parses that text, owns the node tree until its
 * destructor, and finds items by a linear search on their names.
 */
#include "support/game_data_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "port/game_data.h"

const game_data_item* game_data_item_named(const char* name) {
    // Kept static because the returned pointers lead into this catalog and must outlive the call.
    static const game_data_catalog catalog = game_data_declare();
    for (uint32_t i = 0; i < catalog.count; i++)
        if (!strcmp(catalog.items[i].name, name)) return &catalog.items[i];
    return nullptr;
}

std::string text_of(const json_node* object, const char* key) {
    const json_node* n = port_json_get(object, key);
    return n && n->kind == JSON_STRING ? n->string : "(none)";
}

double number_of(const json_node* object, const char* key) {
    const json_node* n = port_json_get(object, key);
    return n && n->kind == JSON_NUMBER ? n->number : -1;
}

game_data_report::game_data_report(const std::string& text) {
    char err[128];
    root = port_json_parse(text.data(), text.size(), err, sizeof err);
    EXPECT_NE(root, nullptr) << err << "\n" << text.substr(0, 2000);
}

game_data_report::~game_data_report() { port_json_free(root); }

const json_node* game_data_report::item(const std::string& name) const {
    const json_node* items = port_json_get(root, "items");
    for (size_t i = 0; items && i < items->count; i++)
        if (name == text_of(&items->children[i], "name")) return &items->children[i];
    return nullptr;
}

int printed_game_data(std::string* report, std::string* log) {
    FILE* out = tmpfile();
    EXPECT_NE(out, nullptr);
    if (!out) return -1;
    testing::internal::CaptureStderr();
    const int status = game_data_print(out);
    *log = testing::internal::GetCapturedStderr();
    rewind(out);
    report->clear();
    // An int, so that a 0xFF byte in the report is not taken for EOF.
    for (int ch; (ch = fgetc(out)) != EOF;) report->push_back((char)ch);
    fclose(out);
    return status;
}
