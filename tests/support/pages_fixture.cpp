// The settings pages' test inputs.
#include "support/pages_fixture.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include "settings/paths.h"
#include "support/test_support.h"

namespace kestrune {

// ASSERT_TRUE returns from this function only: the test is marked as failed, but the caller runs
// on.
void put_file(const std::string& path, const std::string& text) {
    ASSERT_TRUE(create_directories(path_dir(path), nullptr)) << path;
    ASSERT_TRUE(write_file_atomic(path, text, nullptr)) << path;
}

SettingsDir settings_dir_at(const std::string& dir) {
    SettingsDir d;
    d.dir = dir;
    d.source = SETTINGS_DIR_CONFIG_DIR;
    return d;
}

// Empty text leaves settings.json absent, which is not the same input as an empty file.
SettingsDir settings_dir_with(const std::string& settings_json) {
    const std::string dir = make_scratch_dir();
    if (!settings_json.empty()) put_file(path_join(dir, "settings.json"), settings_json);
    return settings_dir_at(dir);
}

JsonValue json_document(const std::string& text) {
    std::string error;
    JsonValue document = json_from_text(text, &error);
    // An ASSERT can't stand in a function that returns a value, so the document is returned even
    // after a parse error.
    EXPECT_EQ(error, "") << text;
    return document;
}

// The id and kind are pasted in without JSON escaping. mod_json("a", "data") gives {"schema": 1,
// "id": "a", "name": "Mod a", "kind": "data", "textures": {}}.
std::string mod_json(const std::string& id, const std::string& kind) {
    const std::string data = kind == "data" ? R"(, "textures": {})" : "";
    return R"({"schema": 1, "id": ")" + id + R"(", "name": "Mod )" + id + R"(", "kind": ")" + kind + "\"" + data + "}";
}

ModOption mod_option(const std::string& id, const std::string& name, ModOptionType type, JsonValue default_value) {
    ModOption o;
    o.id = id;
    o.name = name;
    o.type = type;
    o.default_value = std::move(default_value);
    return o;
}

Mod test_mod(const std::string& id, const std::string& name, const std::string& kind, const std::string& error) {
    Mod m;
    m.id = id;
    m.name = name;
    m.kind = kind;
    m.error = error;
    return m;
}

// Only the scancode and the state are filled in; the key code, modifiers and window ID stay 0.
SDL_Event key_event(SDL_Scancode code, bool down) {
    SDL_Event e = {};
    e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    e.key.scancode = code;
    e.key.down = down;
    return e;
}

// The hint must come before SDL_Init, which starts the joystick drivers.
bool start_virtual_gamepads() {
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    return SDL_Init(SDL_INIT_GAMEPAD);
}

// SDL_Quit ends all of SDL, not just its gamepads, so nothing else in the process may still be
// using it.
void stop_virtual_gamepads() {
    SDL_Quit();
    SDL_ResetHint(SDL_HINT_JOYSTICK_HIDAPI);
}

SDL_JoystickID attach_virtual_gamepad(const char* name) {
    SDL_VirtualJoystickDesc desc;
    // Clears the description and records its size as the version, which SDL checks when the
    // joystick is attached.
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
    desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
    desc.name = name;
    const SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
    EXPECT_NE(id, 0u) << SDL_GetError();
    return id;
}

}  // namespace kestrune
