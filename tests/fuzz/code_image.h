// The input of the targets that follow code: an executable image as small as a case needs, made
// of a few pieces (the code of a function and its calls, the tables it reads, a slot's word) at
// their console addresses, with the entry and the gp. Not the disc around it (the targets decide).
//
// Little-endian: the entry (pc), the gp, then pieces, each its console address, its length and
// that many bytes (the last may be cut short by the input's end). An address is taken into the
// console's RAM and a piece is cut at the RAM's end; the image runs from the lowest piece's
// address to the highest piece's end, zero between the pieces, a later piece over an earlier one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "port/boot_executable.h"

struct code_image_piece {
    uint32_t address;
    std::vector<uint8_t> bytes;
};

// The image the input describes (path, pc, gp, address, size and bytes), in out's room when it
// held an image before; false when it has no piece with a byte.
bool code_image_read(const uint8_t* data, size_t size, boot_executable* out);

// The input describing pieces with an entry and a gp (the seeds' writer).
std::vector<uint8_t> code_image_write(uint32_t pc, uint32_t gp, const std::vector<code_image_piece>& pieces);
