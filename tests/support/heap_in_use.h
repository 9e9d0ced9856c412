// The bytes the process's heap holds for its callers: what a reader keeps of what it read.
#pragma once
#include <cstddef>

size_t heap_in_use();
