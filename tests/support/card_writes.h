// What the card libraries and card files write, for tests: a card writer that counts the
// changes, the ends of sequences and the sequences given up that it is told of (and refuses changes while asked to, as a
// card that cannot be written), a count of the durable replacements of files, and a disk that
// fails as a full one or a read-only folder does, wherever the tests run.
#pragma once

#include "runtime/core/durable_file.h"
#include "runtime/memcard/card_fs.h"

struct card_writer_log {
    int changes = 0;
    int settles = 0;
    int given_up = 0;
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
    [](int) { card_writes.given_up++; },
};

// Counts the files replaced while it lives (a card file's write-back is one).
struct replacement_count {
    static inline int count = 0;
    replacement_count() {
        count = 0;
        durable_step_hook = [](durable_step step, const durable_file*) {
            if (step == DURABLE_STEP_RENAME) count++;
            return 0;
        };
    }
    ~replacement_count() { durable_step_hook = nullptr; }
    replacement_count(const replacement_count&) = delete;
    replacement_count& operator=(const replacement_count&) = delete;
};

// The disk as it fails, while it lives (or until cleared): one step of every replacement fails
// with the error given. ENOSPC taking room is a full disk; EACCES making the temporary file or
// renaming it is a folder made read-only, as a user who is not root meets it.
struct disk_fault {
    static inline durable_step step = DURABLE_STEP_CREATE;
    static inline int error = 0;
    disk_fault(durable_step failing, int with) {
        step = failing;
        error = with;
        durable_step_hook = [](durable_step at, const durable_file*) { return at == step ? error : 0; };
    }
    ~disk_fault() { clear(); }
    // The cause is gone: the steps run again.
    void clear() { durable_step_hook = nullptr; }
    disk_fault(const disk_fault&) = delete;
    disk_fault& operator=(const disk_fault&) = delete;
};
