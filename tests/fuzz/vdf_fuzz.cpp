// Steam's KeyValues as the launcher reads them: a binary shortcuts file that reads is edited
// as the launcher edits it (the game's entry added, moved and removed) and writes back as a
// file that reads again, byte for byte stable; the same bytes as text KeyValues read or are
// refused with a line.
#include <string>

#include "fuzz_support.h"
#include "launcher/steam/shortcuts.h"
#include "launcher/steam/vdf.h"
#include "launcher/steam/vdf_text.h"

using namespace kestrune;

namespace {

void edit_shortcuts(VdfNode& document) {
    SteamShortcut game;
    game.name = "Quillmoor";
    game.exe = "/home/player/Games/quilmo-launcher.AppImage";
    game.tags = {"Quillmoor"};
    const VdfNode* root = vdf_find(document, "shortcuts");
    const uint32_t first = root && !root->children.empty() ? shortcut_entry_appid(root->children[0]) : 0;
    const uint32_t appid = shortcuts_add(document, game, first);
    FUZZ_CHECK(appid == steam_appid(game.exe, game.name));
    FUZZ_CHECK(shortcuts_find(document, appid));
    game.exe = "/opt/quilmo/quilmo-launcher";
    const uint32_t moved = shortcuts_add(document, game, appid);
    FUZZ_CHECK(shortcuts_find(document, moved) && !shortcuts_find(document, appid));
    FUZZ_CHECK(shortcuts_remove(document, moved) == 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes((const char*)data, size);
    VdfNode document;
    std::string error;
    if (vdf_read(bytes, document, error)) {
        const std::string written = vdf_write(document);
        FUZZ_CHECK(written == bytes);
        edit_shortcuts(document);
        const std::string edited = vdf_write(document);
        VdfNode again;
        FUZZ_CHECK(vdf_read(edited, again, error));
        FUZZ_CHECK(vdf_write(again) == edited);
    } else {
        FUZZ_CHECK(error.find(" at byte ") != std::string::npos);
    }
    VdfNode text;
    error.clear();
    if (!vdf_text_read(bytes, text, error)) FUZZ_CHECK(error.find(" on line ") != std::string::npos);
    return 0;
}
