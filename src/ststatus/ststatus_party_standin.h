// The status screen's party page (choice 4) until it is built: a page that ends at once.
#pragma once
#include <cstdint>

struct task_object;

task_object* status_party_page_new(int32_t layer_key);
