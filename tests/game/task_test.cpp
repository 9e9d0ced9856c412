// Task objects and the object registry: the order in which a tree runs, held and ending
// tasks, the default destroy and the children it recognises, and the registry's searches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/core/arena.h"
#include "src/main/heap.h"
#include "src/main/task.h"

namespace { namespace QLM_UNIT {

// A test task: its name, and what its main routine does on its next call.
struct test_task {
    // Must stay the first member: the task functions pass `task_object*`, and the tests cast it
    // straight to `test_task*` to reach the fields behind it.
    task_object base;
    char name;
    int32_t end_now;     // set state 3 in main_fn
    // The value is both the switch and the hold itself: 0 asks for nothing, 3 holds with 3.
    int32_t hold_now;    // set state 1 and this hold in main_fn
};

// Shared by every task of a test, so the order of calls across a whole tree can be compared as one
// string.
std::string ran; // names of the main routines in call order, "~" + name for custom destroys

// The name is added before any state changes, so the call in which a task ends or holds itself is
// recorded too. A kill also calls the main routine once more, which is how killed tasks show up in
// `ran`.
void record_main(task_object* task, void*) {
    auto* t = (test_task*)task;
    ran += t->name;
    if (t->end_now) task->set_state(task, TASK_STATE_END);
    if (t->hold_now) {
        task->set_state(task, TASK_STATE_HELD);
        task->hold = t->hold_now;
    }
}

// Only records the call and frees nothing. If the default destroy wrongly killed such a child, "~"
// and its name would appear in `ran`.
void own_destroy(task_object* task) {
    ran += "~";
    ran += ((test_task*)task)->name;
}

class TaskTest : public ::testing::Test {
protected:
    // The registry and `ran` are globals that outlive a fixture. Without the clearing, places
    // would still point at tasks of the heap before. Tests with a table of cases call this again
    // for each case.
    void SetUp() override {
        port_arena_clear();
        heap_funcs.heap_init();
        heap_objects.heap_objects_clear();
        ran.clear();
    }

    // `places` counts child pointers and becomes the work area's size in bytes: 2 places give 16
    // bytes. With class 0 the task stays out of the registry.
    static test_task* make(char name, int32_t places = 0, int32_t cls = 0) {
        auto* t = (test_task*)task_create_registered(record_main, sizeof(test_task), places * (int32_t)TASK_PLACE_SIZE, cls);
        t->name = name;
        return t;
    }

    // The parent must have been made with more than `place` places. One made with none has a null
    // work area.
    static void adopt(test_task* parent, int32_t place, test_task* child) {
        ((task_object**)parent->base.work)[place] = &child->base;
    }

    static task_object* child_at(test_task* parent, int32_t place) { return ((task_object**)parent->base.work)[place]; }

    // The heap's header lies directly before the payload, so one `heap_block` back gives its tag.
    // This holds only for the pointer the heap handed out, not for one into the middle of a block.
    static bool freed(void* payload) { return ((heap_block*)payload - 1)->tag == HEAP_TAG_FREE; }

    static task_object* run(test_task* t) { return heap_objects.task_run(&t->base); }
};

TEST_F(TaskTest, ATreeRunsParentFirstThenEachChildsSubtreeInPlaceOrder) {
    // The tree is r with a, an empty place and b, and a holds 1. Depth first gives r, a, 1, b;
    // running level by level would give "rab1".
    test_task* root = make('r', 3);
    test_task* a = make('a', 1);
    test_task* b = make('b');
    test_task* a1 = make('1');
    adopt(root, 0, a);
    adopt(root, 2, b); // place 1 stays empty
    adopt(a, 0, a1);
    EXPECT_EQ(run(root), &root->base);
    EXPECT_EQ(ran, "ra1b");
}

TEST_F(TaskTest, HeldAndEndingTasks) {
    struct {
        const char* shows;
        int32_t state, hold;  // of the parent before the frame
        int32_t end_now, hold_now;
        const char* frames[2]; // what ran in two frames
        int32_t hold_after;
        bool destroyed;       // after the second frame
    } cases[] = {
        {"a positive hold skips one frame, then keeps skipping at -1", 1, 5, 0, 0, {"", ""}, -1, false},
        {"a negative hold keeps the task skipped", 1, -1, 0, 0, {"", ""}, -1, false},
        {"hold 0 in the held state runs", 1, 0, 0, 0, {"pc", "pc"}, 0, false},
        {"setting state 3 runs the children still, then main_fn once more and kills them", 0, 0, 1, 0, {"pc", "pc"}, 0, true},
        {"holding itself in main_fn skips the children at once", 0, 0, 0, 3, {"p", ""}, -1, false},
    };
    for (const auto& c : cases) {
        // The framework calls SetUp once per test, not per case. Each case needs its own heap and
        // an empty registry.
        SetUp();
        test_task* parent = make('p', 1);
        test_task* child = make('c');
        adopt(parent, 0, child);
        parent->base.state = c.state;
        parent->base.hold = c.hold;
        parent->end_now = c.end_now;
        parent->hold_now = c.hold_now;
        task_object* result = nullptr;
        for (const char* frame : c.frames) {
            ran.clear();
            result = run(parent);
            parent->hold_now = 0;
            EXPECT_EQ(ran, frame) << c.shows;
        }
        // A null result is how task_run tells its caller that the task is gone. The hold is
        // compared only for a parent that is still alive.
        EXPECT_EQ(result == nullptr, c.destroyed) << c.shows;
        if (c.destroyed) {
            EXPECT_TRUE(freed(parent) && freed(child)) << c.shows << ": the child goes with it";
        } else {
            EXPECT_EQ(parent->base.hold, c.hold_after) << c.shows;
        }
    }
}

TEST_F(TaskTest, AChildThatEndedLeavesAnEmptyPlace) {
    test_task* parent = make('p', 2);
    test_task* a = make('a');
    test_task* b = make('b');
    adopt(parent, 0, a);
    adopt(parent, 1, b);
    a->end_now = 1;
    run(parent);
    // Ending takes two frames: the first sets state 3, the second calls main_fn a last time and
    // destroys the task. The state stays set by itself, so the request can be withdrawn between
    // them.
    a->end_now = 0;
    run(parent);
    EXPECT_EQ(ran, "pabpab");
    EXPECT_EQ(child_at(parent, 0), nullptr);
    ran.clear();
    run(parent);
    EXPECT_EQ(ran, "pb");
}

TEST_F(TaskTest, TheDefaultDestroyKillsTheLiveDefaultTasksOfItsWorkArea) {
    struct {
        const char* shows;
        void (*place)(test_task* parent, test_task* child); // puts the child (or not) in a 16-byte work area
        bool killed;
    } cases[] = {
        {"a pointer, then a 32-bit counter",
         [](test_task* p, test_task* c) {
             ((task_object**)p->base.work)[0] = &c->base;
             // The counter fills the lower half of the second place, next to a real child in the
             // first. The destroy has to pass over a number that is no task and still kill the
             // child.
             int32_t counter = 0x7FFF1234;
             memcpy((uint8_t*)p->base.work + 8, &counter, 4);
         },
         true},
        {"a PS1 address at an odd word",
         [](test_task* p, test_task* c) {
             // Byte 4 is not the start of an 8-byte place, so this child is found only if the work
             // area is also searched by 32-bit words.
             uint32_t address = PTR_TO_S32(c);
             memcpy((uint8_t*)p->base.work + 4, &address, 4);
         },
         true},
        {"a pointer into the middle of the task",
         [](test_task* p, test_task* c) { ((uint8_t**)p->base.work)[0] = (uint8_t*)c + 8; }, false},
        {"a task with its own destroy method",
         [](test_task* p, test_task* c) {
             // The child is a live task in a proper place and differs from the killed ones only in
             // its destroy method. That alone must keep it from being killed.
             c->base.destroy_fn = own_destroy;
             ((task_object**)p->base.work)[1] = &c->base;
         },
         false},
        {"a freed task",
         [](test_task* p, test_task* c) {
             ((task_object**)p->base.work)[0] = &c->base;
             // The pointer stays in place 0 after the free, so the destroy meets a stale address
             // and must not run or free that task again.
             heap_funcs.heap_free(c);
         },
         false},
    };
    for (const auto& c : cases) {
        SetUp();
        // Class 9 puts the parent in the registry, at place 0 since SetUp has just emptied it.
        // Otherwise the last check of the loop would hold without any removal.
        test_task* parent = make('p', 2, 9);
        test_task* child = make('c');
        c.place(parent, child);
        ran.clear();
        heap_objects.task_kill(&parent->base);
        EXPECT_EQ(ran, c.killed ? "pc" : "p") << c.shows;
        EXPECT_TRUE(freed(parent)) << c.shows;
        EXPECT_EQ(heap_objects.places[0], nullptr) << c.shows << ": the parent leaves the registry";
    }
}

TEST_F(TaskTest, CreationFillsTheDefaults) {
    task_object* t = task_create(record_main, 136, 24);
    EXPECT_EQ(t->cls, 0);
    EXPECT_EQ(t->work_size, 24);
    EXPECT_EQ(t->places, 3);
    ASSERT_NE(t->work, nullptr);
    // The work area has to start as zeros because its contents are read as children: leftover
    // bytes could be taken for tasks.
    for (int i = 0; i < 24; i++) EXPECT_EQ(((uint8_t*)t->work)[i], 0);
    EXPECT_EQ(t->set_state, task_set_state);
    EXPECT_EQ(t->count, task_count);
    EXPECT_EQ(t->main_fn, record_main);
    EXPECT_EQ(t->destroy_fn, task_destroy);
    task_object* bare = task_create(record_main, 128, 0);
    EXPECT_EQ(bare->work, nullptr);
    EXPECT_EQ(bare->places, 0);
    // Class 0 takes no place, so the class 7 task made after it still lands in place 0.
    task_object* unregistered = task_create_registered(record_main, 128, 0, 0);
    EXPECT_EQ(unregistered->cls, 0);
    EXPECT_EQ(heap_objects.places[0], nullptr) << "class 0 is not registered";
    task_object* registered = task_create_registered(record_main, 128, 0, 7);
    EXPECT_EQ(registered->cls, 7);
    EXPECT_EQ(heap_objects.places[0], registered);
}

TEST_F(TaskTest, StateMethodsResetTheLevelsBelow) {
    struct {
        const char* shows;
        void (*apply)(task_object*);
        int32_t state, substate, step, counter;
    } cases[] = {
        {"set_state", [](task_object* t) { t->set_state(t, 7); }, 7, 0, 0, 0},
        {"set_substate", [](task_object* t) { t->set_substate(t, 7); }, 1, 7, 0, 0},
        {"set_step", [](task_object* t) { t->set_step(t, 7); }, 1, 2, 7, 0},
        {"set_counter", [](task_object* t) { t->set_counter(t, 7); }, 1, 2, 3, 7},
        {"next_state", [](task_object* t) { t->next_state(t); }, 2, 0, 0, 0},
        {"next_substate", [](task_object* t) { t->next_substate(t); }, 1, 3, 0, 0},
        {"next_step", [](task_object* t) { t->next_step(t); }, 1, 2, 4, 0},
        {"count", [](task_object* t) { t->count(t); }, 1, 2, 3, 5},
    };
    for (const auto& c : cases) {
        task_object* t = task_create(record_main, 128, 0);
        // Four different values, none of them 0, tell a level that was reset from one left alone.
        // From 1, 2, 3, 4, next_substate gives 1, 3, 0, 0: the level above stays and those below
        // go to 0.
        t->state = 1, t->substate = 2, t->step = 3, t->counter = 4;
        c.apply(t);
        EXPECT_EQ((std::vector<int32_t>{t->state, t->substate, t->step, t->counter}),
                  (std::vector<int32_t>{c.state, c.substate, c.step, c.counter}))
            << c.shows;
    }
}

TEST_F(TaskTest, NullTasksAreIgnored) {
    EXPECT_EQ(heap_objects.task_run(nullptr), nullptr);
    heap_objects.task_kill(nullptr);
    EXPECT_EQ(ran, "");
}

TEST_F(TaskTest, RegistrySearchesFindTasksInPlaceOrder) {
    test_task* a = make('a', 0, 5); // place 0
    test_task* b = make('b', 0, 6); // place 1
    test_task* c = make('c', 0, 5); // place 2
    a->base.kind = 1, a->base.id = 3;
    b->base.kind = 2, b->base.id = 0;
    c->base.kind = 4, c->base.id = 0;
    // Removing a only empties its place; the task itself is not destroyed. It must no longer turn
    // up in a search, though it is of class 5.
    heap_objects.heap_objects_remove(&a->base);
    test_task* d = make('d', 0, 5); // place 0 again: found before b and c though made last
    d->base.kind = 9, d->base.id = 1;

    // -1 matches anything. For class 5 with id 0, d drops out by its id 1 and b by its class 6,
    // which leaves c.
    struct {
        const char* shows;
        int32_t cls, kind, id;
        std::string found; // find, then next until null
    } cases[] = {
        {"any task", -1, -1, -1, "dbc"},
        {"class 5, id 0, any kind (the player's search)", 5, -1, 0, "c"},
        {"class 5, any kind or id", 5, -1, -1, "dc"},
        {"a kind and an id", -1, 2, 0, "b"},
        {"nothing", 7, -1, -1, ""},
    };
    for (const auto& k : cases) {
        std::string found;
        // heap_objects_next takes no criteria: it goes on with those of the last find. A second
        // find inside such a loop would therefore replace the running search.
        for (task_object* t = heap_objects.heap_objects_find(k.cls, k.kind, k.id); t; t = heap_objects.heap_objects_next())
            found += ((test_task*)t)->name;
        EXPECT_EQ(found, k.found) << k.shows;
        EXPECT_EQ(heap_objects.heap_objects_next(), nullptr) << k.shows << ": the search stays ended";
    }
    heap_objects.heap_objects_find(7, -1, -1);
    EXPECT_EQ(heap_objects.cursor, 0) << "a search without a match leaves the cursor at 0";
    // The first match is d in place 0, and the cursor then stands one past it, where the next call
    // goes on.
    heap_objects.heap_objects_find(-1, -1, -1);
    EXPECT_EQ(heap_objects.cursor, 1);
}

TEST_F(TaskTest, TheRegistryHoldsAHundredTasks) {
    task_object* first = nullptr;
    for (int32_t i = 0; i < 100; i++) {
        task_object* t = task_create(record_main, 128, 0);
        if (!first) first = t;
        // The return value is the place taken, counted from 0. 100, one past the last place, means
        // there was no room, and heap_objects_remove returns the same number for a task it can't
        // find.
        EXPECT_EQ(heap_objects.heap_objects_add(t), i);
    }
    task_object* extra = task_create(record_main, 128, 0);
    EXPECT_EQ(heap_objects.heap_objects_add(extra), 100) << "the 101st is not stored";
    EXPECT_EQ(heap_objects.heap_objects_remove(extra), 100) << "nor found";
    EXPECT_EQ(heap_objects.heap_objects_remove(first), 0);
    EXPECT_EQ(heap_objects.heap_objects_add(extra), 0) << "the freed place is taken first";
    heap_objects.heap_objects_clear();
    EXPECT_EQ(heap_objects.heap_objects_find(-1, -1, -1), nullptr);
}

}} // namespace
