// The CPU time of one frame of the game program itself, headless and unpaced, on the journey
// disc (support/journey_disc.h): on the first map with the player standing, and in the battle
// on its command list. A first run plays there from power-on and saves a state at each place;
// each figure then runs the program from that state for a short and a long stretch and divides
// the difference of their CPU times by the frames between (target: at most 0.2 ms a frame,
// 100 times the console's 50 Hz).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "support/disc_builder.h"
#include "support/journey_disc.h"
#include "support/test_support.h"

namespace {

enum : int32_t {
    COUNTRY_MAP = 0x1600,
    MOVIE_MAP = 0x0E02,
    TITLE_MAP = 0x0E00,
    NAME_ENTRY_MAP = 0x0500,
    NAMED_MAP = 0x02D8, // the map the new game's set-up asks for, which the disc has no stage of
    BATTLE_MAP = 0x0600,
    SETTLE_FRAMES = 50,  // before the short stretch ends
    MEASURED_FRAMES = 3000,
};
constexpr uint32_t PENDING_MAP = 0x80048D34 + 0x26C8;

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string step(const std::string& fields) { return "{" + fields + "},\n"; }
std::string wait(int32_t frames) { return step(R"("type": "wait_frames", "frames": )" + std::to_string(frames)); }
std::string wait_map(int32_t map, int32_t timeout) {
    return step(R"("type": "wait_map", "map": )" + std::to_string(map) + R"(, "timeout": )" + std::to_string(timeout));
}
std::string press(const char* button) {
    return step(R"("type": "press", "buttons": [")" + std::string(button) + R"("], "frames": 2, "release": 4)");
}
std::string press_until(const char* button, int32_t hold, int32_t map, int32_t timeout) {
    return step(R"("type": "press", "buttons": [")" + std::string(button) + R"("], "frames": )" +
                std::to_string(hold) + R"(, "release": 4, "timeout": )" + std::to_string(timeout) +
                R"(, "until": {"type": "wait_map", "map": )" + std::to_string(map) + "}");
}
std::string write_pending_map(int32_t map) {
    return step(R"("type": "write_mem", "addr": )" + std::to_string(PENDING_MAP) + R"(, "value": )" +
                std::to_string(map));
}
std::string checkpoint(const char* name) {
    return step(R"("type": "checkpoint", "name": ")" + std::string(name) + "\"");
}

// Power-on, the country select, the movie and the title's new game; the name typed and the
// party taken; the first map, and a run left into its battle.
std::string journey_script() {
    std::string steps = wait_map(COUNTRY_MAP, 300) + wait(150) + press_until("START", 2, MOVIE_MAP, 300) + wait(40) +
                        press_until("START", 2, TITLE_MAP, 300) + wait(150) + press("START") + wait(60) + press("UP") +
                        wait(20) + write_pending_map(NAME_ENTRY_MAP) + wait_map(NAME_ENTRY_MAP, 100) + wait(250);
    for (const char* button : {"CROSS", "RIGHT", "CROSS", "START", "CROSS"}) steps += press(button);
    steps += wait(40) + press("CROSS") + wait(40) + press("CROSS") +
             step(R"("type": "wait_mem", "addr": )" + std::to_string(PENDING_MAP) + R"(, "value": )" +
                  std::to_string(NAMED_MAP) + R"(, "timeout": 400)") +
             write_pending_map(JOURNEY_FIRST_MAP) + wait_map(JOURNEY_FIRST_MAP, 200) + wait(350);
    // Nothing held when a state is saved, so that a run from it stays where it is.
    steps += checkpoint("field") + wait(10) + press_until("LEFT", 20, BATTLE_MAP, 600) + wait(300) +
             checkpoint("battle") + wait(10);
    steps.erase(steps.size() - 2);
    return R"({"steps": [)" + steps + "]}";
}

struct saved_place {
    std::string state;
    int64_t frame = -1;
};

struct journey_run {
    std::vector<std::string> args, env;
    saved_place field, battle;
    std::string problem; // empty when both states were saved
};

const journey_run& journey() {
    static const journey_run run = [] {
        journey_run r;
        const std::string dir = make_scratch_dir();
        r.args = game_disc_write_plain(journey_disc_build());
        r.args.insert(r.args.end(), {"--no-disc-check", "--memcard1", "none", "--memcard2", "none"});
        r.env = {"XDG_CACHE_HOME=" + dir, "SDL_AUDIO_DRIVER=dummy"};
        r.field.state = dir + "/field.state";
        r.battle.state = dir + "/battle.state";
        disc_write_file(dir + "/script.json", journey_script());
        std::vector<std::string> args = r.args;
        args.insert(args.end(), {"--script", dir + "/script.json", "--log", dir + "/frames.log", "--max-frames", "8000",
                                 "--save-state", "field:" + r.field.state, "--save-state", "battle:" + r.battle.state,
                                 "--save-state-exit"});
        const program_run played = run_program(QLM_GAME_BINARY, args, r.env);
        const std::string log = file_text(dir + "/frames.log");
        for (saved_place* p : {&r.field, &r.battle}) {
            const std::string name = p == &r.field ? "field" : "battle";
            std::smatch m;
            if (std::regex_search(log, m, std::regex("\nC ([0-9]+) " + name + " "))) p->frame = std::stoll(m[1].str());
            if (p->frame < 0 || file_text(p->state).empty())
                r.problem = "no state at " + name + " (status " + std::to_string(played.exit_status) +
                            "): " + played.err;
        }
        return r;
    }();
    return run;
}

double children_cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (double)(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The CPU seconds of a run from the place's state to the frame; negative when it failed.
double run_cpu(const journey_run& r, const saved_place& place, int64_t last_frame) {
    std::vector<std::string> args = r.args;
    args.insert(args.end(), {"--load-state", place.state, "--max-frames", std::to_string(last_frame)});
    const double before = children_cpu_seconds();
    const program_run run = run_program(QLM_GAME_BINARY, args, r.env);
    const double cpu = children_cpu_seconds() - before;
    return run.exit_status == 0 ? cpu : -1;
}

void frame_cpu_time(benchmark::State& state, const saved_place journey_run::*place) {
    const journey_run& r = journey();
    if (!r.problem.empty()) {
        state.SkipWithError(r.problem.c_str());
        return;
    }
    const saved_place& p = r.*place;
    double sum = 0;
    for (auto _ : state) {
        const double settled = run_cpu(r, p, p.frame + SETTLE_FRAMES);
        const double measured = run_cpu(r, p, p.frame + SETTLE_FRAMES + MEASURED_FRAMES);
        if (settled < 0 || measured < 0) {
            state.SkipWithError("a run from the state failed");
            return;
        }
        const double per_frame = (measured - settled) / (double)MEASURED_FRAMES;
        state.SetIterationTime(per_frame);
        sum += per_frame;
    }
    // How many times faster than the console's 50 frames a second.
    state.counters["x_real_time"] = 0.02 * (double)state.iterations() / sum;
}

void field_frame(benchmark::State& state) { frame_cpu_time(state, &journey_run::field); }
void battle_frame(benchmark::State& state) { frame_cpu_time(state, &journey_run::battle); }

} // namespace

BENCHMARK(field_frame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(battle_frame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
