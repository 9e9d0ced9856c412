// The import of the scene maps' own tables from synthetic overlay files: map 0x22D's falling
// object's lists and debris kinds through the tasks objects 811 and 816 construct, and map
// 0x236's props' and flyers' lists and the pair's image bytes through the tasks of the controller
// object 830 constructs; each converted, or the overlay failed by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/field_fixtures.h"
#include "game/import_scope.h"
#include "game/stage_script_fixtures.h"
#include "src/fieldstg/field.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_heading.h"
#include "src/wstag/wstag_import.h"
#include "src/wstag/wstag_staged_scene.h"
#include "src/wstag/wstag_wander_scene.h"

namespace { namespace QLM_UNIT {

using namespace stage_file;

// Addresses in one synthetic overlay: routines from 0x800A6A00 up, tables from 0x800A7000. Both
// maps' images use the same layout, so TASK_1 is the falling object's task in one and the
// controller's in the other, and a table offset means something different in each.
enum : uint32_t {
    OWN_STAGE_TASK = 0x800A6A00,
    CONSTRUCTOR_A = 0x800A6A40, // objects 811 and 830
    CONSTRUCTOR_B = 0x800A6A60, // objects 816 to 825
    TASK_1 = 0x800A6A80,        // what the constructors create: the falling object, the controller
    TASK_2 = 0x800A6B00,        // the debris; the controller's single prop
    TASK_3 = 0x800A6B80,        // the controller's pair
    TASK_4 = 0x800A6C00,        // the controller's flyers
    HANDLERS = 0x800A6C80,
    TABLES = 0x800A7000,
    FILE_BYTES = 0x2000,
    // One past the file's last byte, 0x800A7DE0. The failure cases place tables by counting back
    // from here, and the addresses in their expected messages follow from it: FILE_END - 8 is
    // 0x800A7DD8.
    FILE_END = WSTAG_SLOT_ADDRESS + FILE_BYTES,
};

class SceneMapsImport : public ::testing::Test {
protected:
    void SetUp() override { field_power_on(); }
    // As a member it is constructed before SetUp runs and destroyed after TearDown, so the
    // power-on and each import in a test happen inside it.
    import_scope scope{{FIELD_TABLE_1, FIELD_TABLE_3}};
};

// The words of a packed or wide record that begins with a pointer: the pointer (its high word 0
// when wide), then the i16 fields in pairs.
std::vector<uint32_t> pointer_record(bool wide, uint32_t pointer, const std::vector<int16_t>& fields) {
    std::vector<uint32_t> words = {pointer};
    if (wide) words.push_back(0);
    // Each field goes through uint16_t first, or a negative one would spread its sign bits over
    // its neighbour: (-32, 230) becomes 0x00E6FFE0. An odd last field is paired with 0.
    for (size_t i = 0; i < fields.size(); i += 2)
        words.push_back((uint16_t)fields[i] | (uint32_t)(uint16_t)(i + 1 < fields.size() ? fields[i + 1] : 0) << 16);
    return words;
}

// --- map 0x22D: the falling object's lists and the debris kinds ---------------------------------

enum : uint32_t {
    MODE_2 = TABLES,
    MODE_3 = TABLES + 0x20,
    MODE_4 = TABLES + 0x40,
    // Ten wide records take 240 bytes, 0xF0, so even the wide table ends before DEBRIS_A at 0x200.
    // A longer table would be overwritten by the lists, which are put in after it.
    DEBRIS = TABLES + 0x100, // ten records of 20 bytes packed, 24 wide
    DEBRIS_A = TABLES + 0x200,
    DEBRIS_B = TABLES + 0x220,
};

// The defaults make a file that imports without error. A failing case changes only the members it
// is about, so the message it gets can come from nothing else.
struct staged_file {
    bool wide = false;
    uint32_t debris = DEBRIS;                   // what the debris task addresses and where its records lie
    std::vector<uint32_t> lists = {DEBRIS_A, DEBRIS_B}; // kind k's list: lists[k % 2], but where one is 0
    // A list word holds the image in its low half and its frames in the high half. A plain 255 is
    // therefore the pair (255, 0), the end of a looping list; a one-shot list ends with (255,
    // 999).
    std::vector<uint32_t> debris_b = {74 | 8u << 16, 75 | 8u << 16, 76 | 8u << 16, 77 | 8u << 16, 255};
    std::vector<uint32_t> mode_3 = {60 | 6u << 16, 255};
    uint32_t kind_3_list = 0; // kind 3's list instead, when not 0
};

// Kind 0: (-32, 230), speed 384, gravity 88, no bounce; kind 1: (0, 230), floor 450, speed 512,
// gravity 72, divisor 4; kind k from 2: (10k, 200 + k), floor 440 + k, speed 300 + k, gravity
// 60 + k, divisor k % 3.
std::vector<int16_t> debris_fields(int16_t k) {
    if (k == 0) return {-32, 230, 450, 384, 88, 0, 0, 0};
    if (k == 1) return {0, 230, 450, 512, 72, 4, 0, 0};
    // The values differ from kind to kind so that a record read at the wrong offset shows. Kind 8
    // gives (80, 208), floor 448, speed 308, gravity 68 and divisor 2; the two zeros fill the
    // record up to eight fields.
    return {(int16_t)(10 * k), (int16_t)(200 + k), (int16_t)(440 + k), (int16_t)(300 + k), (int16_t)(60 + k),
            (int16_t)(k % 3), 0, 0};
}

std::vector<uint8_t> staged_image(const staged_file& f) {
    // Only the first and last of the ten debris ids are named, both with the same constructor; 825
    // - 816 + 1 is the record count of 10 that the import must arrive at.
    name_objects({{811, 0, CONSTRUCTOR_A, 0}, {816, 0, CONSTRUCTOR_B, 0}, {825, 0, CONSTRUCTOR_B, 0}});
    std::vector<uint8_t> image = routines_file({"WSTAG415", OWN_STAGE_TASK, {}, {}, {HANDLERS}, {}, EVENTS, FILE_BYTES,
                                                f.wide});
    // The chain the import has to follow: a constructor passes on a task routine, and that task
    // addresses the tables. In these initialisers the first list holds the addressed tables and
    // the second the routines passed on.
    put_routine(image, {CONSTRUCTOR_A, {}, {TASK_1}});
    put_routine(image, {CONSTRUCTOR_B, {}, {TASK_2}});
    put_routine(image, {TASK_1, {MODE_2, MODE_3, MODE_4}, {}});
    put_routine(image, {TASK_2, {f.debris}, {}});
    put_words(image, MODE_2, {50 | 4u << 16, 53 | 4u << 16, 59 | 4u << 16, 255});
    put_words(image, MODE_3, f.mode_3);
    put_words(image, MODE_4, {2 | 8u << 16, 32 | 8u << 16, 42 | 8u << 16, 255});
    // The pointer takes 4 bytes packed and 8 wide, followed by eight halfwords in both forms: 4 +
    // 16 = 20, or 8 + 16 = 24.
    const uint32_t stride = f.wide ? 24 : 20;
    for (int16_t k = 0; k < 10; k++) {
        // Even kinds share one list and odd kinds the other. Replacing kind 3's pointer alone
        // leaves the nine other records valid, so a failure there is about that one record.
        const uint32_t list = k == 3 && f.kind_3_list ? f.kind_3_list : f.lists[(size_t)k % 2];
        put_words(image, f.debris + stride * (uint32_t)k, pointer_record(f.wide, list, debris_fields(k)));
    }
    put_words(image, DEBRIS_A, {70 | 8u << 16, 71 | 8u << 16, 72 | 8u << 16, 73 | 8u << 16, 255});
    put_words(image, DEBRIS_B, f.debris_b);
    return image;
}

TEST_F(SceneMapsImport, TheFallingObjectsListsAndTheDebrisKindsAreTheirTasksTables) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "packed");
        staged_file f;
        f.wide = wide;
        ASSERT_EQ(import_image("WSTAG415", staged_image(f)), "");
        const wstag_tables& t = *wstag_desc_named("WSTAG415")->data;
        // The three lists are stored in the order their task addresses them, modes 2, 3 and 4. The
        // first is frame list 34, which is why a bad mode 3 list is reported as frame list 35.
        EXPECT_EQ(stage_list_entries(t.frame_lists[WSTAG_LIST_DROP]), (std::vector<int16_t>{50, 4, 53, 4, 59, 4, 255, 0}));
        EXPECT_EQ(stage_list_entries(t.frame_lists[WSTAG_LIST_DROP + 1]), (std::vector<int16_t>{60, 6, 255, 0}));
        EXPECT_EQ(stage_list_entries(t.frame_lists[WSTAG_LIST_DROP + 2]),
                  (std::vector<int16_t>{2, 8, 32, 8, 42, 8, 255, 0}));
        // Stops the test here on a wrong count, since the loop below indexes the table up to kind
        // 9.
        ASSERT_EQ(t.debris_kind_count, 10);
        // Kinds 0 and 1 have values of their own, while 8 and 9 come from the formula at the
        // table's far end, where a wrong stride has added up the most: record 9 starts at byte 180
        // packed and 216 wide.
        const struct {
            int32_t kind, start_x, start_y, floor_y, speed, gravity, divisor;
            std::vector<int16_t> list;
        } kinds[] = {
            {0, -32, 230, 450, 384, 88, 0, {70, 8, 71, 8, 72, 8, 73, 8, 255, 0}},
            {1, 0, 230, 450, 512, 72, 4, {74, 8, 75, 8, 76, 8, 77, 8, 255, 0}},
            {8, 80, 208, 448, 308, 68, 2, {70, 8, 71, 8, 72, 8, 73, 8, 255, 0}},
            {9, 90, 209, 449, 309, 69, 0, {74, 8, 75, 8, 76, 8, 77, 8, 255, 0}},
        };
        for (const auto& k : kinds) {
            const wstag_debris_kind& got = t.debris_kinds[k.kind];
            EXPECT_EQ(got.start_x, k.start_x) << k.kind;
            EXPECT_EQ(got.start_y, k.start_y) << k.kind;
            EXPECT_EQ(got.floor_y, k.floor_y) << k.kind;
            EXPECT_EQ(got.speed, k.speed) << k.kind;
            EXPECT_EQ(got.gravity, k.gravity) << k.kind;
            EXPECT_EQ(got.divisor, k.divisor) << k.kind;
            EXPECT_EQ(stage_list_entries(got.list), k.list) << k.kind;
        }
        // Compares the pointers and not the entries: kinds 0 and 2 both name DEBRIS_A, so two
        // equal copies would fail here.
        EXPECT_EQ(t.debris_kinds[0].list, t.debris_kinds[2].list) << "a shared list is converted once";
    }
}

TEST_F(SceneMapsImport, FallingObjectListsOrDebrisKindsThatLeaveTheirFormFailByName) {
    staged_file one_shot_debris, without_end, list_outside, table_outside, one_shot_mode, wide_outside;
    one_shot_debris.debris_b = {74 | 8u << 16, 255 | 999u << 16};
    // The last eight bytes of the file hold just two list entries. The loop below fills them with
    // images 70 and 71, so the reader reaches the file's end without meeting a 255.
    without_end.kind_3_list = FILE_END - 8;
    list_outside.kind_3_list = 0x80001000;
    // Nine records of 20 bytes are 180, so the table starts inside the file and its tenth record
    // lies past the end.
    table_outside.debris = FILE_END - 180; // nine packed records
    wide_outside.wide = true;
    // 200 bytes would be enough for ten records of 20 but hold only eight of 24, so this fails
    // only if the import measures the table by the wide stride.
    wide_outside.debris = FILE_END - 200; // ten packed records, eight wide ones
    one_shot_mode.mode_3 = {60 | 6u << 16, 255 | 999u << 16};
    const struct {
        const char* shows;
        const staged_file& file;
        const char* failure;
    } cases[] = {
        {"a debris list ending as a one-shot one", one_shot_debris,
         "debris_kinds: the list at 0x800A7220 ends with (255, 999), not (255, 0)"},
        {"a debris list without its end", without_end, "debris_kinds: the list at 0x800A7DD8 has no end (255) in the file"},
        {"a debris list outside the file", list_outside,
         "debris_kinds: record 3's list at 0x80001000 is not in the file"},
        {"a debris table the file ends within", table_outside,
         "debris_kinds: the file ends within the 10 record(s) at 0x800A7D2C"},
        {"a wide debris table the file ends within", wide_outside,
         "debris_kinds: the file ends within the 10 record(s) at 0x800A7D18"},
        {"a mode list ending as a one-shot one", one_shot_mode,
         "frame list 35: the list at 0x800A7020 ends with (255, 999), not (255, 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        std::vector<uint8_t> image = staged_image(c.file);
        // The case holds a reference, so comparing addresses tells which file it is. The words go
        // in after the image is built, as staged_image writes nothing at kind 3's replacement
        // list.
        if (&c.file == &without_end) put_words(image, FILE_END - 8, {70 | 8u << 16, 71 | 8u << 16});
        EXPECT_EQ(import_image("WSTAG415", image), c.failure);
    }
}

// --- map 0x236: the scene's lists and image bytes -----------------------------------------------

enum : uint32_t {
    SINGLE_IDLE = TABLES,
    SINGLE_CLOSING = TABLES + 0x20,
    PAIR_IDLE_A = TABLES + 0x40,
    PAIR_IDLE_B = TABLES + 0x60,
    PAIR_IMAGES = TABLES + 0x80,
    PAIR_CLOSING_A = TABLES + 0xA0,
    PAIR_CLOSING_B = TABLES + 0xC0,
    SPEEDS = TABLES + 0xE0,
    FLYER_IDLE = TABLES + 0x100,
    FLYER_VANISHING = TABLES + 0x120,
    // The 68 bytes run from 0x800A7140 to 0x800A7184.
    FLYER_TANGENTS = TABLES + 0x140, // 34 halfwords
};

struct wander_file {
    bool wide = false;
    // Five tasks are passed on but only three different routines, and this file is accepted where
    // the import asks for 3: repeats of one routine count once.
    std::vector<uint32_t> controller_tasks = {TASK_2, TASK_3, TASK_4, TASK_4, TASK_4}; // flyers share a routine
    uint32_t images = PAIR_IMAGES;
    std::vector<uint32_t> pair_closing_b = {23 | 4u << 16, 255 | 999u << 16};
    std::vector<uint32_t> flyer_idle = {1 | 8u << 16, 2 | 8u << 16, 255};
    // The flyers' tangents: 2000 i, the last 65535.
    std::vector<uint16_t> tangents = [] {
        std::vector<uint16_t> t;
        // The highest step is 2000 x 32 = 64000, which still fits 16 bits, and the closing 65535
        // lies above it. The table must rise at every value, so neither a wrap nor an equal pair
        // may occur.
        for (uint16_t i = 0; i < 33; i++) t.push_back((uint16_t)(2000 * i));
        t.push_back(65535);
        return t;
    }();
};

std::vector<uint8_t> wander_image(const wander_file& f) {
    name_objects({{830, 0, CONSTRUCTOR_A, 0}});
    std::vector<uint8_t> image = routines_file({"WSTAG460", OWN_STAGE_TASK, {}, {}, {HANDLERS}, {}, EVENTS, FILE_BYTES,
                                                f.wide});
    put_routine(image, {CONSTRUCTOR_A, {}, {TASK_1}});
    // Map 0x236 has one level more than map 0x22D: the constructor passes on the controller, and
    // the controller passes on the tasks that address the tables.
    put_routine(image, {TASK_1, {}, f.controller_tasks});
    put_routine(image, {TASK_2, {SINGLE_IDLE, SINGLE_CLOSING}, {}});
    put_routine(image, {TASK_3, {PAIR_IDLE_A, PAIR_IDLE_B, f.images, PAIR_CLOSING_A, PAIR_CLOSING_B}, {}});
    // The flyers' task addresses SPEEDS ahead of its two lists, so the lists are the second and
    // third of its tables and have to be picked by position.
    put_routine(image, {TASK_4, {SPEEDS, FLYER_IDLE, FLYER_VANISHING, FLYER_TANGENTS}, {}});
    put_words(image, SINGLE_IDLE, {3 | 10u << 16, 4 | 10u << 16, 255});
    // Image 300 does not fit a byte and is larger than the end mark. It must come through as 300,
    // so only an image of exactly 255 may end a list.
    put_words(image, SINGLE_CLOSING, {300 | 5u << 16, 6 | 5u << 16, 255 | 999u << 16});
    put_words(image, PAIR_IDLE_A, {11 | 12u << 16, 255});
    put_words(image, PAIR_IDLE_B, {12 | 12u << 16, 13 | 12u << 16, 255});
    put_words(image, f.images, {0x54533130}); // idle 48 and closing 49 of the first, 83 and 84 of the second
    put_words(image, PAIR_CLOSING_A, {21 | 4u << 16, 22 | 4u << 16, 255 | 999u << 16});
    put_words(image, PAIR_CLOSING_B, f.pair_closing_b);
    put_words(image, SPEEDS, {96 | 80u << 16});
    put_words(image, FLYER_IDLE, f.flyer_idle);
    put_words(image, FLYER_VANISHING, {0 | 4u << 16, 10 | 4u << 16, 255 | 999u << 16});
    put16(image, FLYER_TANGENTS, f.tangents);
    return image;
}

// Image bytes are bytes in either form of the file's records.
TEST_F(SceneMapsImport, TheScenesListsAndImageBytesAreTheControllersTasksTables) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "packed");
        wander_file f;
        f.wide = wide;
        ASSERT_EQ(import_image("WSTAG460", wander_image(f)), "");
        const wstag_tables& t = *wstag_desc_named("WSTAG460")->data;
        // In the order of the tasks and of each task's tables: the single's two, the pair's two
        // idle and two closing, the flyers' two. They are frame lists 26 to 33, so the flyers'
        // idle list is 32.
        const std::vector<int16_t> lists[8] = {
            {3, 10, 4, 10, 255, 0},   {300, 5, 6, 5, 255, 999}, {11, 12, 255, 0},     {12, 12, 13, 12, 255, 0},
            {21, 4, 22, 4, 255, 999}, {23, 4, 255, 999},        {1, 8, 2, 8, 255, 0}, {0, 4, 10, 4, 255, 999},
        };
        for (int32_t n = 0; n < 8; n++)
            EXPECT_EQ(stage_list_entries(t.frame_lists[WSTAG_LIST_SCENE_SINGLE + n]), lists[n]) << "list " << n;
        ASSERT_NE(t.scene_images, nullptr);
        // The word 0x54533130 is stored low byte first, so the bytes read in address order are
        // 0x30, 0x31, 0x53, 0x54.
        EXPECT_EQ(std::vector<uint8_t>(t.scene_images, t.scene_images + 4),
                  (std::vector<uint8_t>{0x30, 0x31, 0x53, 0x54}));
        ASSERT_NE(t.tangents, nullptr);
        EXPECT_EQ(std::vector<uint16_t>(t.tangents, t.tangents + WSTAG_TANGENTS), wander_file{}.tangents)
            << "the flyers steer by WSTAG460's own table";
    }
}

TEST_F(SceneMapsImport, SceneTablesOutOfPlaceOrFormFailByName) {
    wander_file two_tasks, one_shot_as_looping, looping_as_one_shot, images_outside, tangents_falling;
    // Without TASK_4 two different routines are left. The failure is reported under frame list 32,
    // the first list that the flyers' task would supply.
    two_tasks.controller_tasks = {TASK_2, TASK_3};
    looping_as_one_shot.pair_closing_b = {23 | 4u << 16, 255};
    one_shot_as_looping.flyer_idle = {1 | 8u << 16, 255 | 999u << 16};
    // Two of the four image bytes lie inside the file, so a check of the start address alone would
    // let this through.
    images_outside.images = FILE_END - 2;
    // Value 19 is 38000, so 1000 at index 20 breaks the rise. The message counts from 0 as well.
    tangents_falling.tangents[20] = 1000;
    const struct {
        const char* shows;
        const wander_file& file;
        const char* failure;
    } cases[] = {
        {"a controller creating no flyers", two_tasks,
         "frame list 32: object 830 constructor's task 1 passes 2 routine(s) of the overlay, not 3"},
        {"a closing list ending as a looping one", looping_as_one_shot,
         "frame list 31: the list at 0x800A70C0 ends with (255, 0), not (255, 999)"},
        {"an idle list ending as a one-shot one", one_shot_as_looping,
         "frame list 32: the list at 0x800A7100 ends with (255, 999), not (255, 0)"},
        {"image bytes the file ends within", images_outside,
         "scene_images: the file ends within the 4 record(s) at 0x800A7DDE"},
        {"tangents that fall", tangents_falling,
         "tangents: value 20 of the table at 0x800A7140 is 1000, not above the one before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        // An import that succeeds returns an empty string, so a file accepted by mistake fails
        // this comparison too.
        EXPECT_EQ(import_image("WSTAG460", wander_image(c.file)), c.failure);
    }
}

}} // namespace
