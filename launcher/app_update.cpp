// Stand-in of the launcher's self-update flow: nothing is planned, checked or drawn; only the
// clean-up at start is real.
#include "launcher/app_update.h"

#include "launcher/app.h"
#include "launcher/update/update_cleanup.h"

namespace kestrune {

void update_cleanup_at_start() { update_cleanup(update_system()); }

void App::plan_update() {}
void App::poll_update_check() {}
void App::poll_update_download() {}
void App::draw_update_prompt() {}
void App::draw_updates_section(float) {}

}  // namespace kestrune
