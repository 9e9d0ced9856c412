// What the tests of the settings pages build their pages from: files in a scratch folder, a
// settings directory, settings documents and mods with options written in the test, and
// virtual gamepads.
#pragma once
#include <SDL3/SDL_events.h>
#include <SDL3/SDL_joystick.h>

#include <string>

#include "menu/settings_pages.h"
#include "settings/json_value.h"
#include "settings/mod.h"
#include "settings/settings_dir.h"

namespace kestrune {

// Writes a file, making its folders.
void put_file(const std::string& path, const std::string& text);
// A settings directory chosen by --config-dir.
SettingsDir settings_dir_at(const std::string& dir);
// A new scratch settings directory holding settings.json with the text ("": none).
SettingsDir settings_dir_with(const std::string& settings_json);
// A settings document from its text; a parse error fails the test.
JsonValue json_document(const std::string& text);
// A mod.json of schema 1 named "Mod <id>"; a data mod gets its textures.
std::string mod_json(const std::string& id, const std::string& kind);

ModOption mod_option(const std::string& id, const std::string& name, ModOptionType type, JsonValue default_value);
Mod test_mod(const std::string& id, const std::string& name, const std::string& kind, const std::string& error = "");

// A key pressed (down) or let go, as SDL reports it.
SDL_Event key_event(SDL_Scancode code, bool down);

// SDL's gamepads for a test suite: the virtual ones a test attaches and no others that HIDAPI
// might find; false with SDL's error when they do not start.
bool start_virtual_gamepads();
// Ends what start_virtual_gamepads began: SDL stopped and its HIDAPI hint as it was before.
void stop_virtual_gamepads();
// A virtual gamepad with every button and axis of a gamepad, for a suite that runs SDL's
// gamepads; 0 (and a failure) when SDL refuses it.
SDL_JoystickID attach_virtual_gamepad(const char* name);

}  // namespace kestrune
