// The console addresses of a stage script's routines: the import step names each routine by its
// role ("stage_entry", "event 50 handler", "object 831 constructor") and its address, and the
// overlay's function table is built from those pairs before the start-up snapshot.
#pragma once
#include <cstdint>

struct wstag_role_address {
    const char* role;
    uint32_t address;
};

enum : int32_t { WSTAG_ROLES_MOST = 64 }; // routines of one overlay

// Sets the function table of the overlay named name from the pairs, sorted by address. A pair
// whose role the overlay does not have is left out and logged, and so is each role of the
// overlay that no pair names.
void wstag_bind(const char* name, const wstag_role_address* pairs, int32_t count);
