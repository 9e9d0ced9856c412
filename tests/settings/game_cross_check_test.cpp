// The settings file is the contract between the launcher and the game program: a file this
// model writes is accepted by `quilmo --print-settings`, and what the game prints reads back
// into the same settings (the game prints card files as absolute paths).
#include <gtest/gtest.h>

#include "settings/json_value.h"
#include "settings/settings_file.h"
#include "support/test_support.h"

namespace {

using namespace kestrune;

std::string dump_of(const Settings& settings) {
    JsonValue document = json_object();
    settings.to_json(document);
    return json_dump(document);
}

TEST(SettingsCrossCheck, GameReadsWhatTheModelWritesAndPrintsItBack) {
    SettingsFile file;
    file.load(make_scratch_dir());
    file.settings.video.scale = 3;
    file.settings.video.refresh = 60;
    file.settings.video.renderer = "gpu";
    file.settings.video.filter.filter = "crt";
    file.settings.audio.mute = true;
    std::string error;
    ASSERT_TRUE(file.save(&error)) << error;

    program_run run = run_program(QLM_GAME_BINARY, {"--config", file.path, "--print-settings"});
    ASSERT_EQ(run.exit_status, 0) << run.err;

    std::string parse_error;
    JsonValue printed = json_from_text(run.out, &parse_error);
    ASSERT_TRUE(parse_error.empty()) << parse_error << "\n" << run.out;
    std::vector<std::string> messages;
    Settings read_back = Settings::from_json(printed, &messages);
    for (const auto& m : messages) ADD_FAILURE() << m;
    Settings expected = file.settings;
    for (MemoryCardSetting* card : {&expected.memcard1, &expected.memcard2}) card->file = file.resolve_path(card->file);
    EXPECT_EQ(dump_of(read_back), dump_of(expected)) << run.out;
}

} // namespace
