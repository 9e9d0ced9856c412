// The pieces that edit one binding, shared by the Controls page and the mods' binding
// options: an input chip with its "x", a binding row with its "+", the named bindings that
// conflict texts can name, and the "Press an input" dialog shown while a capture runs.
#pragma once
#include <string>
#include <vector>

#include "menu/pages_capture.h"
#include "menu/settings_pages.h"
#include "settings/bindings.h"

namespace kestrune {

// One input as a small button, in the conflict colour with "Also bound to" when conflict is
// not empty, then its "x"; both under the ID scope id, and the next chip follows on the line.
// True when "x" was pressed.
bool binding_chip(const std::string& label, const std::string& conflict, const std::string& id);

// A row of chips, each label with its conflict text (conflicts[i] for labels[i]), "unbound"
// when none is left, then a "+" with its tooltip, disabled once most chips are left. Answers
// the index of the chip whose "x" was pressed, and draws no later chip this frame; else -1.
// *add: whether "+" was pressed.
int chip_row(const std::vector<std::string>& labels, const std::vector<std::string>& conflicts, size_t most,
             const std::string& add_tooltip, bool* add);

// The triggers of a binding as chips ("unbound" when there is none) and a "+" (disabled at
// the most triggers a binding holds). A removed trigger is erased from binding, and no further
// chip of the row is drawn this frame; true then. Sets pages.add_requested from the "+".
// own_id names the edited binding in the owners, so it never conflicts with itself.
bool binding_row(SettingsPages& pages, const std::string& own_id, Binding& binding,
                 const std::vector<BindingOwner>& owners);

// The hotkeys, then every binding-type option of every usable mod, with their bindings now.
std::vector<BindingOwner> binding_owners(const SettingsPages& pages);

// The modal dialog of a running capture: opened by pages.capture_requested, closed by the
// first frame that finds the capture ended, or by "Cancel".
void capture_modal(SettingsPages& pages);
// Ends a running capture as "Cancel" does and closes its dialog at once: for the host that
// turns away from the page that shows the dialog, which would leave the capture taking the
// next press unseen and the dialog blocking the mouse. Call in the window the pages are drawn
// in.
void capture_cancel(SettingsPages& pages);

}  // namespace kestrune
