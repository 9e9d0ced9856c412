// GP0 command intake: collects each command's words by its length, keeps poly-lines and
// CPU-to-VRAM transfers going across words, and executes complete commands.
// Not for pixel drawing (the rasterisers) or video-memory operations (vram_transfer).
#pragma once
#include <cstddef>
#include <cstdint>

// Feeds words in order, each with its own memory address as the word's address (the
// sub-pixel lookup keys on it).
void gpu_write_gp0_block(const uint32_t* words, size_t count);
// Feeds one word; its address is the current one (none outside a block).
void gpu_write_gp0(uint32_t word);
// Executes the collected command.
void gpu_exec_command();
// Words of the command that starts with `word`, parameters included (poly-line vertices and
// transfer pixels not counted).
uint32_t gpu_command_length(uint32_t word);
