// The import of the stage overlays' event scripts from synthetic overlay files: each command is
// taken with its own number of argument words, so a script is copied whole up to its end, and a
// script the file ends within fails the overlay by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/field_fixtures.h"
#include "game/import_scope.h"
#include "game/stage_script_fixtures.h"
#include "src/wstag/wstag.h"

namespace { namespace QLM_UNIT {

using namespace stage_file;

// One command of each length the script language has. Arguments of 0 would read as an end and
// the file ends right after the end word, so one word too few or too many for any command shows.
const std::vector<uint16_t> every_command = {
    0x0201, 0, 3, 1, 4,    // a balloon: slot, message, actor, style
    0x0601, 1, 10, 20,     // the camera to a point: mode, x, y
    0x0600, 0, 2,          // the camera follows: mode, actor
    0x0303, 0,             // wait for an actor's animation
    0x0300, 5,             // wait frames
    0x0102, 0, 100, 200, 3, // walk to and face
    0x0101, 900, 0, 2,     // an actor's pose or a script object's command
    0x0100, 0, 5, 6,       // put an actor at
    0x0301,                // wait for the first balloon
    0x0000,                // the end
};

class EventScriptsImport : public ::testing::Test {
protected:
    void SetUp() override { field_power_on(); }
    import_scope scope{{FIELD_TABLE_1, FIELD_TABLE_3}};
};

TEST_F(EventScriptsImport, AScriptIsTakenWholeCommandByCommandUpToItsEnd) {
    const uint32_t file_end = BASE + IMAGE_BYTES;
    const uint32_t bytes = 2 * (uint32_t)every_command.size();
    const struct {
        const char* shows;
        uint32_t at;
        const char* failure;
    } cases[] = {
        {"its end the file's last word", file_end - bytes, ""},
        {"its end past the file's end", file_end - bytes + 2,
         "events: event 52's script at 0x800A6DA4 has no end in the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        stage_recipe r = wstag200_recipe();
        r.script_b_at = r.events[1].script = c.at;
        std::vector<uint8_t> image = stage_image(r);
        const std::vector<uint16_t> held(every_command.begin(), every_command.end() - (c.at + bytes - file_end) / 2);
        put16(image, c.at, held);
        ASSERT_EQ(import_image("WSTAG200", image), c.failure);
        if (*c.failure) continue;
        const int16_t* script = wstag_desc_named("WSTAG200")->data->scripts[1];
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(std::vector<uint16_t>(script, script + every_command.size()), every_command);
    }
}

}} // namespace
