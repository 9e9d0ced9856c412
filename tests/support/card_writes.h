// What the card libraries and card files write, for tests: a card writer that counts the
// changes and the ends of sequences it is told of (and refuses changes while asked to, as a
// card that cannot be written), and a count of the durable replacements of files.
#pragma once

#include "runtime/core/durable_file.h"
#include "runtime/memcard/card_fs.h"

struct card_writer_log {
    int changes = 0;
    int settles = 0;
    bool refusing = false;
};

inline card_writer_log card_writes;

inline const card_writer logging_card_writer = {
    [](int) {
        if (card_writes.refusing) return false;
        card_writes.changes++;
        return true;
    },
    [](int) {
        card_writes.settles++;
        return true;
    },
};

// Counts the files replaced while it lives (a card file's write-back is one).
struct replacement_count {
    static inline int count = 0;
    replacement_count() {
        count = 0;
        durable_before_rename = [](const durable_file*) { count++; };
    }
    ~replacement_count() { durable_before_rename = nullptr; }
    replacement_count(const replacement_count&) = delete;
    replacement_count& operator=(const replacement_count&) = delete;
};
