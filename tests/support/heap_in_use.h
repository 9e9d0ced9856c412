// The bytes the process's heap holds for its callers: what a reader keeps of what it read.
#pragma once
#include <cstddef>
#include <string>

size_t heap_in_use();
// A JSON array of count copies of element: a long text whose tree or program the heap is measured by.
std::string json_array_of(const std::string& element, int count);
