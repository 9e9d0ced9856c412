// Stand-in of the launcher's self-update: nothing is planned, checked or drawn.
#include "launcher/app_update.h"

#include "launcher/app.h"

namespace kestrune {

void update_cleanup_at_start() {}

void App::plan_update() {}
void App::poll_update_check() {}
void App::poll_update_download() {}
void App::draw_update_prompt() {}
void App::draw_updates_section(float) {}

}  // namespace kestrune
