// The conversion of found tables, record by record and field by field.
#include "port/record_convert.h"

#include <cstdio>
#include <cstring>

#include "runtime/core/bytes.h"

namespace {

// The native address of console address a inside table t, or nullptr when a is not at the
// start of one of its records or of one of their fields.
void* native_in(const record_table& t, uint32_t a) {
    // The subtraction below is unsigned, so an address before the table would wrap to a huge
    // offset; a stride of 0 would divide by zero.
    if (a < t.console_address || !t.console_stride) return nullptr;
    uint32_t index = (a - t.console_address) / t.console_stride;
    // With a stride of 12, an address 28 bytes into the table gives index 2 and offset 4, and so
    // needs a field whose console_offset is 4.
    uint32_t offset = (a - t.console_address) % t.console_stride;
    if (index >= t.count) return nullptr;
    uint8_t* record = t.native + (size_t)index * t.native_stride;
    if (offset == 0) return record;
    for (uint32_t f = 0; f < t.field_count; f++)
        if (t.fields[f].console_offset == offset) return record + t.fields[f].native_offset;
    return nullptr;
}

} // namespace

bool record_convert(const boot_executable& exe, const record_table* tables, uint32_t count, uint32_t which,
                    char* failure, size_t failure_size) {
    // which must be below count. On failure the records and fields already converted stay written
    // in native, so the caller must not use the table.
    const record_table& t = tables[which];
    for (uint32_t r = 0; r < t.count; r++) {
        uint32_t at = t.console_address + r * t.console_stride;
        // Asks for the whole record, so one that is only partly inside the executable also fails.
        const uint8_t* in = boot_executable_at(exe, at, t.console_stride);
        if (!in) {
            snprintf(failure, failure_size, "%s: record %u at 0x%08X is not in the executable", t.name, r, at);
            return false;
        }
        uint8_t* out = t.native + (size_t)r * t.native_stride;
        for (uint32_t f = 0; f < t.field_count; f++) {
            const record_field& field = t.fields[f];
            const uint8_t* from = in + field.console_offset;
            uint8_t* to = out + field.native_offset;
            switch (field.kind) {
            case RECORD_INTEGER: memcpy(to, from, field.size); break;
            case RECORD_CODE_ADDRESS: {
                uint32_t address = le32(from);
                memcpy(to, &address, sizeof address);
                break;
            }
            case RECORD_DATA_POINTER: {
                uint32_t address = le32(from);
                void* pointer = nullptr;
                if (address) {
                    // Only the target's layout and native address are used, not its contents, so
                    // tables can be converted in any order. Their native buffers must be in place
                    // beforehand and must not move afterwards.
                    if (field.points_into < count) pointer = native_in(tables[field.points_into], address);
                    if (!pointer) {
                        snprintf(failure, failure_size, "%s: record %u: the pointer 0x%08X at +%u points into no %s record",
                                 t.name, r, address, field.console_offset,
                                 field.points_into < count ? tables[field.points_into].name : "known");
                        return false;
                    }
                }
                // Writes a full native pointer, wider than the 4 console bytes on a 64-bit host,
                // so the native record must leave room for it.
                memcpy(to, &pointer, sizeof pointer);
                break;
            }
            }
        }
    }
    return true;
}
