// Converting console records of the executable into the program's records: integers copied,
// data pointers made native pointers into the converted table they point into, code addresses
// kept as console addresses for the call to resolve. Not the finding of the tables
// (port/game_locate.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "port/boot_executable.h"

enum record_field_kind : uint8_t {
    RECORD_INTEGER,      // size bytes, the same natively
    RECORD_DATA_POINTER, // a console address into table points_into, or 0; natively a pointer
    RECORD_CODE_ADDRESS, // a console address, natively a uint32_t
};

struct record_field {
    record_field_kind kind;
    uint16_t console_offset;
    uint16_t native_offset;
    uint16_t size;        // RECORD_INTEGER
    uint16_t points_into; // RECORD_DATA_POINTER: an index into the tables
};

// A table of count records of console_stride bytes at console_address (found), converted into
// native (native_stride bytes per record). Bytes no field names are left as they are.
struct record_table {
    const char* name;
    uint32_t console_address;
    uint32_t console_stride;
    uint32_t count;
    uint8_t* native;
    uint32_t native_stride;
    const record_field* fields;
    uint32_t field_count;
};

// Converts tables[which]; its pointers may point into any of the count tables (at a record's
// start or at one of its fields). False with the failure naming the table, the record and the
// field when a record is not in the executable or a pointer lands in no table.
bool record_convert(const boot_executable& exe, const record_table* tables, uint32_t count, uint32_t which,
                    char* failure, size_t failure_size);
