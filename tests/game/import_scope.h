// The guard of the tests that import game data into the test process, so that any test may
// follow them: what an import binds, converts and marks is undone when the guard ends. Not the
// synthetic discs and overlay files the imports read (support/game_disc.h, the stage files).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/overlay.h"
#include "src/wstag/wstag_import.h"

// On its start the game's sections are snapshotted, unless the process already has done so, so
// a power-on gives them back as they were before any import. On its end the disc is ejected,
// the unusable marks and the overlays' imported tables are forgotten, every overlay's function
// table, the executable's and the field's table addresses are as on its start, and the game is
// powered on: its sections as snapshotted.
class import_scope {
public:
    import_scope();
    // While it lives, an import of a stage overlay alone finds the field's function tables at
    // those addresses (a whole import takes them from the disc's field).
    explicit import_scope(const wstag_field_tables& field_tables);
    ~import_scope();
    import_scope(const import_scope&) = delete;
    import_scope& operator=(const import_scope&) = delete;

private:
    struct functions {
        const host_fn* table;
        uint64_t count;
    };
    std::vector<functions> overlays_;
    const host_fn* exe_functions_;
    uint32_t exe_function_count_;
    wstag_field_tables field_tables_;
};
