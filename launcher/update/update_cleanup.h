// What an earlier self-update left behind, removed at start: the temporary AppImage, the
// previous launcher "quilmo-launcher.old" and the staging folder, unless that folder holds
// files a failed install could not put back; and a download in the settings directory whose
// launcher is gone without installing it.
#pragma once
#include "launcher/update/update_plan.h"

namespace kestrune {

// Reports on standard error what it keeps or cannot remove; never fails. With nothing left
// over it prints nothing.
// settings_dir: where downloads go; empty when there is none.
void update_cleanup(const UpdateSystem& system, const std::string& settings_dir);

}  // namespace kestrune
