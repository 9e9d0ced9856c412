// The Video page of both programs: the picture (window, scaling, refresh, renderer and its
// filters), the sound switch, the memory cards and where settings.json lives. It edits the
// pages' settings in place and marks them changed; writing the file is the save rule's job.
#pragma once
#include "menu/settings_pages.h"
#include "settings/settings.h"

namespace kestrune {

// Draws the page for this frame. A file of a newer schema shows everything read only.
void page_video(SettingsPages& pages);

// One filter set: its caption (scope "" gives a bare "Filter"; on_screen adds "(on screen
// now)"), the filter combo at the label column's end, the sliders its filter uses and its help.
void filter_panel(SettingsPages& pages, VideoFilter& filter, const char* id, const char* scope, bool on_screen,
                  float label_width);

}  // namespace kestrune
