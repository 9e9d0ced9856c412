// A save that the memory-card screen says is made is on the card, in runs of the program itself
// on the journey disc (support/journey_disc.h) with a card file: on a new card the save file is
// made and slot 1 saved; a run resumed from a state saved at the slot choice, in the vsync the
// choice's press begins, goes on as the run that saved it; runs resumed from it end in order at
// every frame from before the save's first write to well after the screen says it is saved, and
// stop signals end two more, one on either side of the save's end. A reset during the save leaves
// the card as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "game/fixture_script_run.h"
#include "runtime/memcard/card_fs.h"
#include "src/main/gamestate.h"
#include "src/stgmcard/save_file.h"
#include "support/debug_client.h"
#include "support/disc_builder.h"
#include "support/journey_disc.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

enum : uint32_t { GAMESTATE = 0x80048D34 }; // gamestate_data
enum : int32_t { COUNTRY_MAP = 0x1600, CARD_SCREEN_MAP = 0x0C00, SAVE_RUN_FRAMES = 3000 };
// The exits go on this many frames past the first that shows the save as made, beyond the end of
// the idle vsyncs after which a card writes back what nobody ended; BATCH runs are decided at once.
enum : long { AFTER_PROMPT = 2 * CARD_IDLE_VSYNCS, BATCH = 48, EXITS_AT_ONCE = 4 };
// The exits end at every frame of the save. Under the sanitizers a run costs some twenty times a
// release build's, and there they end at every third frame: three is prime to the two frames
// between the save's writes, so they still end both on and between writes. The release build's
// run takes every frame.
#ifdef QLM_SANITIZED
constexpr long EXIT_STRIDE = 3;
#else
constexpr long EXIT_STRIDE = 1;
#endif
static_assert(BATCH % EXIT_STRIDE == 0);
// What the screen shows of the save: its message in the prompt window at (20, 192), 6 at the
// slot choice, 8 while it saves and 9 once saved, with the button prompt beside it (frames 10 to
// 14 of the window sheet, 8 x 8 at (294, 208)); the slot being new, slot 1's portrait in the slot
// chooser (frames 40 to 47 of the card screen's sheet, 24 x 24 at (109, 35)), drawn from the
// saved summary; and all along the card icon (frame 29, 24 x 24 at (188, 185)) over the panel.
enum : int32_t {
    PROMPT_X = 20,
    PROMPT_Y = 192,
    BUTTON_X = 298,
    BUTTON_Y = 212,
    PORTRAIT_X = 121,
    PORTRAIT_Y = 47,
    ICON_X = 206,
    ICON_Y = 204,
    MESSAGE_CHOOSE_SLOT = 6,
    MESSAGE_SAVING = 8,
    MESSAGE_SAVED = 9,
};

const game_disc& disc() {
    static const game_disc d = journey_disc_build();
    return d;
}

std::string step(const std::string& fields) { return "{" + fields + "}"; }
std::string wait_frames(int32_t frames) {
    return step(R"("type": "wait_frames", "frames": )" + std::to_string(frames));
}
std::string wait_for_map(int32_t map) {
    return step(R"("type": "wait_map", "map": )" + std::to_string(map) + R"(, "timeout": 300)");
}
std::string poke(size_t field, int32_t value) {
    return step(R"("type": "write_mem", "addr": )" + std::to_string(GAMESTATE + field) + R"(, "value": )" +
                std::to_string(value));
}
const std::string confirm = step(R"("type": "press", "buttons": ["CROSS"], "frames": 2, "release": 4, "repeat": 1)");

// From power-on: the country select, where the party gets a leader (creature 0, joined: code 3,
// whose portrait the slot chooser shows for a slot it saved), then the memory-card screen in save
// mode (a scene parameter below 0 asks for it), card 1 chosen; on the new card the question
// whether to make the save file answered yes; at the slot choice the checkpoint "slots", then
// empty slot 1 chosen, which saves it, and the saved message shown for a while. (The press begins
// in the vsync of the checkpoint: the state saved there holds it begun, and every run resumed
// from the state goes on with it as the run that saved it did.)
std::string save_script() {
    const std::vector<std::string> steps = {
        wait_for_map(COUNTRY_MAP),
        wait_frames(30),
        poke(offsetof(gamestate_record, party), 0),
        poke(offsetof(gamestate_record, creatures) + offsetof(gamestate_creature_block, code), 3),
        poke(offsetof(gamestate_record, scene_param), -1),
        poke(offsetof(gamestate_record, pending_map), CARD_SCREEN_MAP),
        wait_for_map(CARD_SCREEN_MAP),
        wait_frames(150),
        confirm,
        wait_frames(200),
        confirm,
        wait_frames(300),
        step(R"("type": "checkpoint", "name": "slots")"),
        confirm,
        wait_frames(400),
    };
    std::string joined;
    for (const std::string& s : steps) joined += (joined.empty() ? "" : ",\n") + s;
    return joined;
}

// The frame of the checkpoint "slots" in a frame log, or -1.
long slots_frame(const std::string& log) {
    const size_t at = log.find(" slots ");
    const size_t line = at == std::string::npos ? std::string::npos : log.rfind("\nC ", at);
    return line == std::string::npos ? -1 : std::stol(log.substr(line + 3));
}

// Slot 1's summary in the save file of a card image: whether it names a game (the slot is used).
bool slot_1_used(std::vector<uint8_t> image) {
    if (image.size() != CARD_IMAGE_SIZE) return false;
    const int first = cardfs_find_file(image.data(), "BESLES-09284QLMV-EUR");
    save_system_block block{};
    return first && cardfs_rw(image.data(), first, 512, &block, sizeof block, false) == 0 &&
           save_system_accept(&block) == SAVE_BLOCK_OK && block.summaries[0].name[0] != 0;
}

// Some frame from first to last of the sheet shows at (x, y).
bool shows_any(const ppm_picture& p, int32_t x, int32_t y, const journey_sheet& sheet, uint8_t first, uint8_t last) {
    for (uint8_t id = first; id <= last; id++)
        if (flat_sheet_row_at(p, x, y, sheet.seed, sheet.frames, id) >= 0) return true;
    return false;
}

// The card screen's message that a window of palette row 0 at (x, y) shows: the digits its
// glyphs' palette rows give (support/journey_disc.h); -1 when a glyph is missing.
int32_t message_at(const ppm_picture& p, int32_t x, int32_t y) {
    const journey_sheet window = journey_window_sheet();
    int32_t entry = 0;
    for (int32_t k = 0; k < JOURNEY_CARD_MESSAGE_GLYPHS; k++) {
        const int32_t digit = flat_sheet_row_at(p, x + JOURNEY_NAME_GLYPH_ADVANCE * k + JOURNEY_NAME_GLYPH_SIDE / 2,
                                                y + JOURNEY_NAME_GLYPH_SIDE / 2, window.seed, window.frames,
                                                JOURNEY_GLYPH_NAME);
        if (digit < 0 || digit >= JOURNEY_CARD_MESSAGE_BASE) return -1;
        entry = entry * JOURNEY_CARD_MESSAGE_BASE + digit;
    }
    return entry;
}

// What a run that ended at a frame left and showed.
struct ended_at {
    long frame;
    program_run run;
    std::vector<uint8_t> card;
    std::string shot;
    int32_t message = -1; // in the prompt window
    bool button = false, portrait = false, icon = false;
    bool not_kept = false; // it said that the save being written is not kept
};

const char* const not_kept = ": the save being written is not kept; the card keeps its last saved state";

// A copy of the card in a scratch folder.
std::string card_file(const std::vector<uint8_t>& bytes) {
    const std::string path = make_scratch_dir() + "/card1.mcd";
    EXPECT_TRUE(disc_write_file(path, std::string(bytes.begin(), bytes.end())));
    return path;
}

// The save's runs: the card before the save (the save file made, slot 1 empty) and after it, and
// the state at the slot choice with the arguments that resume it (without a card).
struct save_runs {
    std::vector<uint8_t> before, after;
    long slots = -1;
    std::vector<std::string> resume;
};

void prepare(save_runs* s) {
    const std::string states = make_scratch_dir(), card = make_scratch_dir() + "/card1.mcd";
    const std::vector<std::string> common = {"--memcard2", "none", "--crash-dir", make_scratch_dir()};
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--memcard1", card, "--save-state", "slots:" + states + "/slots.state"});
    const fixture_script_run saved = fixture_script_run_on(disc(), nullptr, save_script(), SAVE_RUN_FRAMES, args);
    ASSERT_EQ(saved.run.exit_status, 0) << saved.run.err;
    EXPECT_NE(saved.run.err.find("): script complete\n"), std::string::npos) << saved.run.err;
    EXPECT_EQ(count_lines_containing(saved.run.err, not_kept), 0) << saved.run.err;
    s->after = read_file_bytes(card);
    ASSERT_TRUE(slot_1_used(s->after)) << "the save ends on the card";
    s->slots = slots_frame(saved.log);
    ASSERT_GT(s->slots, 0) << saved.log;

    // The same presses up to the slot choice leave the card the resumed runs start from.
    const std::string card_before = make_scratch_dir() + "/card1.mcd";
    args = common;
    args.insert(args.end(), {"--memcard1", card_before});
    const fixture_script_run to_slots = fixture_script_run_on(disc(), nullptr, save_script(), (int32_t)s->slots, args);
    ASSERT_EQ(to_slots.run.exit_status, 0) << to_slots.run.err;
    EXPECT_EQ(count_lines_containing(to_slots.run.err, not_kept), 0) << "the save file made is on the card";
    s->before = read_file_bytes(card_before);
    ASSERT_EQ(s->before.size(), (size_t)CARD_IMAGE_SIZE);
    ASSERT_NE(cardfs_find_file(s->before.data(), "BESLES-09284QLMV-EUR"), 0) << "the save file is made";
    ASSERT_FALSE(slot_1_used(s->before));

    s->resume = {"--no-disc-check", "--script", saved.dir + "/script.json", "--load-state", states + "/slots.state"};
    const std::vector<std::string> plain = game_disc_write_plain(disc());
    s->resume.insert(s->resume.end(), plain.begin(), plain.end());
    s->resume.insert(s->resume.end(), common.begin(), common.end());

    // Resumed from the state, the rest of the run is the run that saved it, the press begun in
    // the checkpoint's vsync with it: the same frame log from the next frame to the end.
    const std::string log = make_scratch_dir() + "/frames.log";
    args = s->resume;
    args.insert(args.end(), {"--memcard1", card_file(s->before), "--max-frames", std::to_string(SAVE_RUN_FRAMES),
                             "--log", log});
    const program_run resumed = run_program(QLM_GAME_BINARY, args, {"XDG_CACHE_HOME=" + make_scratch_dir()});
    ASSERT_EQ(resumed.exit_status, 0) << resumed.err;
    const std::vector<uint8_t> bytes = read_file_bytes(log);
    const std::string resumed_log(bytes.begin(), bytes.end()), next = "F " + std::to_string(s->slots + 1) + " .*";
    const size_t saved_at = frame_log_line_at(saved.log, next), resumed_at = frame_log_line_at(resumed_log, next);
    ASSERT_NE(resumed_at, std::string::npos) << resumed_log;
    ASSERT_NE(saved_at, std::string::npos) << saved.log;
    EXPECT_TRUE(resumed_log.substr(resumed_at) == saved.log.substr(saved_at)) << "the frames after the state";
}

// Runs resumed from the slot choice that end by the frame cap at each frame of frames, each with
// the screenshot of its last frame.
std::vector<ended_at> end_at(const save_runs& s, const std::vector<long>& frames) {
    const journey_sheet card = journey_card_sheet(), window = journey_window_sheet();
    std::vector<ended_at> ended;
    std::vector<std::string> cards;
    std::vector<std::vector<std::string>> runs;
    for (long f : frames) {
        ended.push_back({f, {}, {}, make_scratch_dir() + "/frame-" + std::to_string(f) + ".ppm"});
        cards.push_back(card_file(s.before));
        runs.push_back(s.resume);
        // No watchdog: on a loaded machine a card's flush may stall a frame for long.
        runs.back().insert(runs.back().end(), {"--memcard1", cards.back(), "--watchdog", "0", "--max-frames",
                                               std::to_string(f), "--screenshot",
                                               std::to_string(f) + ":" + ended.back().shot});
    }
    const std::vector<program_run> done = run_programs(QLM_GAME_BINARY, runs, {"XDG_CACHE_HOME=" + make_scratch_dir()},
                                                       EXITS_AT_ONCE);
    for (size_t k = 0; k < ended.size(); k++) {
        ended_at& e = ended[k];
        e.run = done[k];
        e.card = read_file_bytes(cards[k]);
        const ppm_picture p = read_ppm(e.shot);
        EXPECT_EQ(p.width, 320) << "the screen of frame " << e.frame << "\n" << e.run.err;
        if (p.width != 320) continue;
        e.message = message_at(p, PROMPT_X, PROMPT_Y);
        e.button = shows_any(p, BUTTON_X, BUTTON_Y, window, 10, 14);
        e.portrait = shows_any(p, PORTRAIT_X, PORTRAIT_Y, card, 40, 47);
        e.icon = shows_any(p, ICON_X, ICON_Y, card, JOURNEY_CARD_ICON, JOURNEY_CARD_ICON);
        e.not_kept = count_lines_containing(e.run.err, "port: memcard 1: the run ended during a save to " + cards[k] +
                                                           not_kept) == 1;
    }
    return ended;
}

// An orderly exit (the frame cap) at every frame of the save, from the slot choice on: before the
// save's last write it keeps the card as it was, saying so from the first write on; from that
// write on it keeps the saved card, which is on the card file before the screen says it is saved:
// every frame that shows the saved message, with its button prompt and slot 1's new portrait,
// has it; the frames before show the saving message from the save's start. Stop signals end the
// same way.
TEST(SavePromptProgram, AnExitAtEveryFrameOfASaveKeepsTheSaveOnceTheScreenSaysItIsMade) {
    save_runs s;
    ASSERT_NO_FATAL_FAILURE(prepare(&s));
    std::vector<ended_at> ended;
    long prompt = -1, saving = -1; // the first frames whose screens show the saved and saving messages
    for (long from = s.slots + 1; prompt < 0 || from <= prompt + AFTER_PROMPT; from += BATCH) {
        ASSERT_LT(from, s.slots + 1000) << "the screen never said saved";
        std::vector<long> frames;
        for (long f = from; f < from + BATCH; f += EXIT_STRIDE) frames.push_back(f);
        for (ended_at& e : end_at(s, frames)) {
            if (e.message == MESSAGE_SAVED && prompt < 0) prompt = e.frame;
            if (e.message == MESSAGE_SAVING && saving < 0) saving = e.frame;
            ended.push_back(std::move(e));
        }
    }
    ASSERT_GT(saving, s.slots) << "the saving message shows";
    ASSERT_GT(prompt, saving);

    long written = -1, first_write = -1; // the first frames that left the saved card, that said not kept
    for (const ended_at& e : ended) {
        const std::string shows = "an exit at frame " + std::to_string(e.frame) + ", see " + e.shot;
        ASSERT_EQ(e.run.exit_status, 0) << shows << "\n" << e.run.err;
        const std::string cap = "exit 0 after " + std::to_string(e.frame) + " frame(s): frame cap\n";
        EXPECT_NE(e.run.err.find(cap), std::string::npos) << shows << "\n" << e.run.err;
        ASSERT_TRUE(e.card == s.before || e.card == s.after) << shows << ": a card that is neither";
        if (e.card == s.after && written < 0) written = e.frame;
        if (e.not_kept && first_write < 0) first_write = e.frame;
        EXPECT_EQ(e.card == s.after, written >= 0) << shows << ": the saved card from one frame on";
        EXPECT_EQ(e.not_kept, first_write >= 0 && written < 0) << shows << ": held from the first write to the last";
        EXPECT_EQ(e.message, e.frame >= prompt   ? MESSAGE_SAVED
                             : e.frame >= saving ? MESSAGE_SAVING
                                                 : MESSAGE_CHOOSE_SLOT)
            << shows << ": the slot choice's message, the saving one, then the saved one";
        EXPECT_EQ(e.button, e.frame >= prompt) << shows << ": the button prompt with the saved message";
        EXPECT_EQ(e.portrait, e.frame >= prompt) << shows << ": slot 1's portrait with the saved message";
        EXPECT_TRUE(e.icon) << shows << ": the card icon";
        EXPECT_FALSE(e.message == MESSAGE_SAVED && e.card != s.after) << shows << ": the screen says saved, the card not";
    }
    ASSERT_GT(first_write, s.slots + 1) << "exits before the save's first write";
    EXPECT_LE(saving, first_write) << "the saving message shows as the save begins";
    EXPECT_GT(written - first_write, 100) << "the save's some eighty writes, two frames apart";
    EXPECT_GT(prompt, written) << "the card file is saved before the screen says so";
    std::fprintf(stderr, "test: the save's first write at frame %ld, the card file saved at %ld, shown saved at %ld\n",
                 first_write, written, prompt);
    for (const ended_at& e : ended)
        if (e.frame == prompt) std::fprintf(stderr, "picture: the first frame that shows the save made: %s\n", e.shot.c_str());

    // Stop signals, as a closed terminal or a process manager sends them, in runs stepped on the
    // debug channel: one while the save is being written keeps the card as it was and says so;
    // one at the first frame that shows the save made keeps it.
    const struct {
        int signal;
        const char* name;
        long frame;
        bool saved;
    } stops[] = {{SIGINT, "SIGINT", (first_write + written) / 2, false}, {SIGTERM, "SIGTERM", prompt, true}};
    for (const auto& stop : stops) {
        const std::string shows = std::string(stop.name) + " at frame " + std::to_string(stop.frame);
        const std::string card = card_file(s.before);
        std::vector<std::string> args = s.resume;
        args.insert(args.end(), {"--memcard1", card});
        debugged_program stopped(QLM_GAME_BINARY, args, {"XDG_CACHE_HOME=" + make_scratch_dir()});
        const int fd = stopped.connect_client();
        ASSERT_GE(fd, 0) << stopped.log();
        ASSERT_EQ(frame_of(request(fd, R"({"op": "step", "frames": )" + std::to_string(stop.frame - s.slots) + "}")),
                  stop.frame)
            << stopped.log();
        ASSERT_EQ(kill(stopped.pid, stop.signal), 0);
        EXPECT_EQ(stopped.wait_exit(), 0) << shows << "\n" << stopped.log();
        close(fd);
        const std::string log = stopped.log();
        EXPECT_EQ(count_lines_containing(log, "): stopped by " + std::string(stop.name)), 1) << shows << "\n" << log;
        EXPECT_EQ(count_lines_containing(log, not_kept), stop.saved ? 0 : 1) << shows << "\n" << log;
        EXPECT_TRUE(read_file_bytes(card) == (stop.saved ? s.after : s.before)) << shows;
    }
}

// A reset on the debug channel while the save is being written (an exit then would say that the
// save is not kept) starts the game again, and the card file stays as it was before the save,
// long after the idle vsyncs that write back what nobody ended: never a slot half written.
TEST(SavePromptProgram, AResetDuringASaveLeavesTheCardAsItWas) {
    save_runs s;
    ASSERT_NO_FATAL_FAILURE(prepare(&s));
    const long writing = s.slots + 80; // the press comes 10 frames after the slot choice
    const std::vector<ended_at> held = end_at(s, {writing});
    ASSERT_TRUE(held[0].not_kept) << "the save is being written at frame " << writing << "\n" << held[0].run.err;

    const std::string card = card_file(s.before);
    std::vector<std::string> args = s.resume;
    args.insert(args.end(), {"--memcard1", card});
    debugged_program reset(QLM_GAME_BINARY, args, {"XDG_CACHE_HOME=" + make_scratch_dir()});
    const int fd = reset.connect_client();
    ASSERT_GE(fd, 0) << reset.log();
    ASSERT_EQ(frame_of(request(fd, R"({"op": "step", "frames": )" + std::to_string(writing - s.slots) + "}")), writing)
        << reset.log();
    ASSERT_EQ(frame_of(request(fd, R"({"op": "reset"})")), writing) << reset.log();
    EXPECT_GT(frame_of(request(fd, R"({"op": "step", "frames": )" + std::to_string(AFTER_PROMPT) + "}")), writing)
        << reset.log();
    ASSERT_EQ(kill(reset.pid, SIGTERM), 0);
    EXPECT_EQ(reset.wait_exit(), 0) << reset.log();
    close(fd);
    const std::string log = reset.log();
    EXPECT_EQ(count_lines_containing(log, ": back to the game's start"), 1) << log;
    EXPECT_EQ(count_lines_containing(log, not_kept), 0) << "nothing held at the end\n" << log;
    EXPECT_TRUE(read_file_bytes(card) == s.before) << "the card as it was before the save";
}

}} // namespace
