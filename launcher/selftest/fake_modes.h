// The launcher run in place of the game program and of curl, so that the self-test drives its
// own child-process code without the game and without a network. Launcher main picks a mode
// from the environment before it reads any option; each returns the process's exit status.
#pragma once

namespace kestrune {

// mode is $QLM_LAUNCHER_FAKE_GAME: "old", "nomodsdir", "invalid", "abort", "crash", "fail",
// "wait", "maps" (asked to identify a disc, it reports one whose stage overlays of four maps are
// unusable), or anything else for a game that starts and ends well; "update" is the update
// child (update_child.h).
int selftest_fake_game(const char* mode, int argc, char** argv);
// reply is $QLM_SELFTEST_CURL_REPLY ($QLM_SELFTEST_CURL_DOWNLOAD when set and an -o is
// given): "offline", "http:" and a status, "slow:" and a file (16 KiB every 25 ms), or the file
// of the body.
int selftest_fake_curl(const char* reply, int argc, char** argv);

}  // namespace kestrune
