// The Controls page of both programs: the keys and gamepad inputs of the 14 PS1 buttons, the
// second player's gamepad and the hotkeys, each binding changed by pressing the input itself.
#pragma once
#include "menu/settings_pages.h"

namespace kestrune {

// The Keyboard, Gamepad and Hotkeys tabs (controls_tab opens one once), then the capture
// dialog. A file of a newer schema shows the tabs read only.
void page_controls(SettingsPages& pages);

// The 14 buttons with their keys (gamepad false) or gamepad inputs, each with its "+" and, when
// its binding is not the default, "Default"; above them "Reset" of the whole map.
void pad_table(SettingsPages& pages, bool gamepad);
// The five hotkeys with their bindings.
void hotkey_table(SettingsPages& pages);
// The choice of the second player's gamepad and the gamepads connected now.
void player2_panel(SettingsPages& pages);

}  // namespace kestrune
