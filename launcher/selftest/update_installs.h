// The update group's install sections: the AppImage swap, the release-folder install with its
// refusals and put-back, and an installed launcher updating its own folder and relaunching.
#pragma once
#include <string>

namespace kestrune {

void test_update_appimage(const std::string& folder);
// These two start copies of the launcher, which must run as the update child
// ($QLM_LAUNCHER_FAKE_GAME "update").
void test_update_install(const std::string& folder, const std::string& tar);
void test_update_running(const std::string& folder, const std::string& tar);

}  // namespace kestrune
