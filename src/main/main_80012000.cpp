// The game's heap: first-fit allocation from the bottom or the top of a list of tagged
// blocks, freeing with merges, and freeing every block of one owner at a scene change.
#include "src/main/heap.h"

#include <cstring>

#include "runtime/core/arena.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/main/cdload.h"

GAME_DATA(main) heap_record heap_funcs = {
    0,         nullptr,       nullptr,           heap_init, heap_free,  heap_free_tag, heap_alloc_tagged,
    heap_alloc_top, heap_alloc, heap_zero, heap_fill, heap_set_tag, heap_nop,
};

namespace {

// Blocks freed since power-on: an eviction that frees none leaves nothing to retry with.
GAME_BSS(main) uint32_t heap_frees;

uint32_t round_up(uint32_t size) { return (size + 7) & ~7u; }

heap_block* header_of(void* payload) { return (heap_block*)payload - 1; }

uint32_t span_of(const heap_block* block) { return (uint32_t)((const uint8_t*)block->next - (const uint8_t*)block); }

heap_block* sentinel() { return (heap_block*)heap_funcs.end - 1; }

// Block a takes over the span of block b, which follows it.
void absorb(heap_block* a, heap_block* b) {
    a->next = b->next;
    b->next->previous = a;
}

// The block becomes free and merges with free neighbours, the next one first; returns the
// block that holds it afterwards.
heap_block* release(heap_block* block) {
    heap_frees++;
    block->tag = HEAP_TAG_FREE;
    if (block->next->tag == HEAP_TAG_FREE) absorb(block, block->next);
    heap_block* previous = block->previous;
    if (previous->tag == HEAP_TAG_FREE) {
        absorb(previous, block); // the first block is its own previous: absorbing itself changes nothing
        return previous;
    }
    return block;
}

// Asks the file cache for room. Changed from the console, which retried for ever once the
// cache had nothing left to evict: that ends the run.
void evict_or_fail(uint32_t size, int32_t tag) {
    uint32_t frees = heap_frees;
    cdload_module.cdload_evict();
    if (heap_frees == frees) port_fatal("heap: out of memory (%u bytes, tag %d)", size, tag);
}

} // namespace

void heap_init() {
    auto* first = (heap_block*)S32_TO_PTR(HEAP_PS1_START);
    auto* end = (uint8_t*)S32_TO_PTR(HEAP_PS1_END - 1) + 1;
    heap_funcs.first = first;
    heap_funcs.end = end;
    heap_funcs.size = (int32_t)(end - (uint8_t*)first);
    heap_block* last = sentinel();
    first->previous = first;
    first->next = last;
    first->tag = HEAP_TAG_FREE;
    last->previous = first;
    last->next = (heap_block*)end;
    last->tag = HEAP_TAG_END;
}

void heap_free(void* ptr) {
    if (!ptr) return;
    heap_block* block = header_of(ptr);
    // Changed from the console, which merged a free block a second time: a second free is
    // only logged.
    if (block->tag == HEAP_TAG_FREE) {
        port_log("heap: block 0x%08X freed twice", PTR_TO_S32(ptr));
        return;
    }
    release(block);
}

void heap_free_tag(int32_t tag) {
    for (heap_block* block = heap_funcs.first; block->tag != HEAP_TAG_END; block = block->next)
        if (block->tag == tag) block = release(block);
}

void* heap_alloc_tagged(uint32_t size, int32_t tag) {
    for (;;) {
        if (void* payload = heap_alloc_tagged_or_null(size, tag)) return payload;
        evict_or_fail(size, tag);
    }
}

void* heap_alloc_top(uint32_t size, int32_t tag) {
    for (;;) {
        if (void* payload = heap_alloc_top_or_null(size, tag)) return payload;
        evict_or_fail(size, tag);
    }
}

void* heap_alloc_tagged_or_null(uint32_t size, int32_t tag) {
    uint32_t n = round_up(size);
    for (heap_block* block = heap_funcs.first; block->tag != HEAP_TAG_END; block = block->next) {
        if (block->tag != HEAP_TAG_FREE) continue;
        uint32_t payload = span_of(block) - sizeof(heap_block);
        if (payload < n) continue;
        if (payload > n + HEAP_SPLIT_SLACK) {
            auto* rest = (heap_block*)((uint8_t*)(block + 1) + n);
            rest->previous = block;
            rest->next = block->next;
            rest->tag = HEAP_TAG_FREE;
            block->next->previous = rest;
            block->next = rest;
        }
        block->tag = tag;
        return block + 1;
    }
    return nullptr;
}

void* heap_alloc_top_or_null(uint32_t size, int32_t tag) {
    uint32_t need = round_up(size) + sizeof(heap_block);
    for (heap_block* p = sentinel(); p != heap_funcs.first;) {
        heap_block* q = p->previous;
        if (q->tag == HEAP_TAG_FREE) {
            uint32_t span = (uint32_t)((uint8_t*)p - (uint8_t*)q);
            if (span > need + HEAP_SPLIT_SLACK) {
                auto* carved = (heap_block*)((uint8_t*)p - need);
                carved->previous = q;
                carved->next = p;
                carved->tag = tag;
                p->previous = carved;
                q->next = carved;
                return carved + 1;
            }
            if (span >= need) {
                q->tag = tag;
                return q + 1;
            }
        }
        p = q;
    }
    return nullptr;
}

void* heap_alloc(uint32_t size, int32_t tag) {
    void* payload = heap_funcs.heap_alloc_tagged(size, tag);
    memset(payload, 0, size);
    return payload;
}

void heap_zero(void* ptr, int32_t n) {
    if (n > 0) memset(ptr, 0, (size_t)n);
}

// A count of 0 or below fills nothing, as in heap_zero.
void heap_fill(void* ptr, uint8_t value, int32_t n) {
    if (n > 0) memset(ptr, value, (size_t)n);
}

void heap_set_tag(void* ptr, int32_t flag) { header_of(ptr)->tag = flag ? HEAP_TAG_SOUND : HEAP_TAG_SCENE; }

void heap_nop() {}
