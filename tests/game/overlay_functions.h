// The overlay tests' lists of console functions: each overlay's table must resolve every
// listed address to its function while the overlay is current.
#pragma once
#include <cstddef>
#include <cstdint>

struct overlay_function {
    uint32_t address;
    void (*function)();
};

template <typename F> void (*fn(F* f))() { return reinterpret_cast<void (*)()>(f); }

// With the overlay named name current in its tier (1 unless given): every listed address
// resolves to its function and is listed once, and the overlay's table holds each address once.
void expect_overlay_functions(uint32_t tier, const char* name, const overlay_function* list, size_t count);

template <size_t N> void expect_overlay_functions(const char* name, const overlay_function (&list)[N]) {
    expect_overlay_functions(1, name, list, N);
}
template <size_t N> void expect_overlay_functions(uint32_t tier, const char* name, const overlay_function (&list)[N]) {
    expect_overlay_functions(tier, name, list, N);
}
