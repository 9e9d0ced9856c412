// What an earlier self-update left beside the launcher, removed at start: the temporary
// AppImage, the previous launcher "quilmo-launcher.old" and the staging folder, unless that
// folder holds files a failed install could not put back.
#pragma once
#include "launcher/update/update_plan.h"

namespace kestrune {

// Reports on standard error what it keeps or cannot remove; never fails. With nothing left
// over it prints nothing.
void update_cleanup(const UpdateSystem& system);

}  // namespace kestrune
