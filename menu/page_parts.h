// Drawing that several settings pages share: the note and the "(restart)" mark of the
// in-game pages, and the "Mod" chooser of the Mods page's narrow layout.
#pragma once
#include <string>
#include <vector>

#include "menu/settings_pages.h"

namespace kestrune {

// The accent note that changes apply at once except those marked "(restart)", and under it
// why the last save of the settings failed; in the game only (the launcher shows the reason
// in its status bar).
void pages_restart_note(const SettingsPages& pages);
// "(restart)" behind the widget drawn last, on the next line at the value column when it
// does not fit, with its tooltip; in the game only.
void pages_restart_mark(const SettingsPages& pages, float label_width);
// The same two for a caller that has tested in_game itself.
void restart_note();
void restart_mark(float label_width);
// The mark on a line of its own, for a whole section.
void restart_mark_line();

// A selected_mod that names no mod (a start-up request for a mod that is not there) becomes
// the first of the listed mods (pointers into pages.mods, in display order); nothing without mods.
void mod_selection_repair(SettingsPages& pages, const std::vector<const Mod*>& listed);
// The "Mod" combo: the listed mods with their status, "Data mods" above the first of the data
// mods' priority order. The selection is repaired first; choosing a mod selects it. Nothing
// without mods.
void mod_selector(SettingsPages& pages, const std::vector<const Mod*>& listed,
                  const std::vector<std::string>& priority_order);

}  // namespace kestrune
