// The phrases for the game program's exit statuses and the signals that matter, the Play
// page's message built from them, and a refusal told with what the player does about it.
#include "launcher/game_exit.h"

#include <algorithm>
#include <string_view>

namespace kestrune {

namespace {

// The game's line for a card file that another running game holds (it then ends with 64):
// "port: memcard N: PATH: another running game uses this card file".
constexpr std::string_view kCardLinePrefix = "port: memcard ";
constexpr std::string_view kCardLineSuffix = ": another running game uses this card file";

// The card's number and path named by such a line; false for any other line.
bool card_in_use(const std::string& line, std::string& slot, std::string& path) {
    if (!line.starts_with(kCardLinePrefix) || !line.ends_with(kCardLineSuffix)) return false;
    const size_t digits = kCardLinePrefix.size();
    size_t end = digits;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') end++;
    const size_t path_at = end + 2;
    const size_t path_end = line.size() - kCardLineSuffix.size();
    if (end == digits || line.compare(end, 2, ": ") != 0 || path_at >= path_end) return false;
    slot = line.substr(digits, end - digits);
    path = line.substr(path_at, path_end - path_at);
    return true;
}

// The settings reader's refusal: "port: settings FILE: KEY: WHY", or "port: settings FILE: WHY"
// for the file as a whole. Its log lines ("port: settings: ...") are not refusals.
constexpr std::string_view kSettingsLinePrefix = "port: settings ";
// The members of settings.json; a refusal's KEY is one of them or a path under one.
constexpr std::string_view kMembers[] = {"schema", "disc",  "video", "audio", "memcard1", "memcard2",
                                         "watchdog", "input", "mods",  "mod_order", "launcher"};

// The KEY and WHY of a refusal of settings.json; key is "" for the file as a whole. False for
// any other line. FILE may hold ": " itself: KEY is the first member name after ": " that a "."
// or ": " follows.
bool settings_refusal(std::string_view line, std::string_view& key, std::string_view& why) {
    if (!line.starts_with(kSettingsLinePrefix)) return false;
    key = {};
    why = {};
    for (size_t at = line.find(": ", kSettingsLinePrefix.size()); at != std::string_view::npos;
         at = line.find(": ", at + 1)) {
        const std::string_view rest = line.substr(at + 2);
        for (std::string_view member : kMembers) {
            if (!rest.starts_with(member) || rest.size() == member.size()) continue;
            const std::string_view after = rest.substr(member.size());
            if (after[0] != '.' && !after.starts_with(": ")) continue;
            const size_t end = rest.find(": ");
            if (end == std::string_view::npos) continue;
            key = rest.substr(0, end);
            why = rest.substr(end + 2);
            return true;
        }
    }
    return line.find(": ", kSettingsLinePrefix.size()) != std::string_view::npos;
}

// Where the launcher sets a member, and the member or the prefix of members it covers (one
// that ends in "." covers only the members under it).
struct SettingControl {
    std::string_view key;
    std::string_view step;
};
constexpr SettingControl kControls[] = {
    {"disc.path", "Choose the disc again on the Disc page"},
    {"disc.sha1", "Choose the disc again on the Disc page"},
    {"video.scale", "Change Window size on the Settings page"},
    {"video.fullscreen", "Change Fullscreen on the Settings page"},
    {"video.scaling", "Change Scaling on the Settings page"},
    {"video.refresh", "Change Refresh on the Settings page"},
    {"video.renderer", "Change Renderer on the Settings page"},
    {"video.internal_scale", "Change Resolution on the Settings page (shown with the GPU renderer)"},
    {"video.subpixel", "Change 3D vertices on the Settings page (shown with the GPU renderer above Resolution x1)"},
    {"video.filter", "Change the filter of battles on the Settings page (shown with the GPU renderer)"},
    {"video.crt", "Change the filter of battles on the Settings page (shown with the GPU renderer)"},
    {"video.scene_2d",
     "Change the filter of the field and the menus on the Settings page (shown with the GPU renderer)"},
    {"audio.mute", "Change Mute on the Settings page"},
    {"memcard1", "Change Slot 1 under Memory cards on the Settings page"},
    {"memcard2", "Change Slot 2 under Memory cards on the Settings page"},
    {"input.keyboard", "Change it on the Controls page, Keyboard tab"},
    {"input.gamepad", "Change it on the Controls page, Gamepad tab"},
    {"input.player2", "Change Player 2 on the Controls page, Gamepad tab"},
    {"input.hotkeys", "Change it on the Controls page, Hotkeys tab"},
    {"mods.", "Change it on the Mods page"},
};

bool covers(std::string_view entry, std::string_view key) {
    if (entry.ends_with('.')) return key.starts_with(entry) && key.size() > entry.size();
    return key == entry || (key.starts_with(entry) && key[entry.size()] == '.');
}

constexpr std::string_view kPlayAgain = ", then press Play again.";
constexpr std::string_view kEditFile = "(Settings page: Open the directory)";

// What the player does about a refusal of settings.json's KEY (the file as a whole for "").
std::string refusal_step(std::string_view key, std::string_view why) {
    if (key.empty()) return "Edit settings.json " + std::string(kEditFile) + std::string(kPlayAgain);
    for (const SettingControl& control : kControls)
        if (covers(control.key, key)) return std::string(control.step) + std::string(kPlayAgain);
    // The reader says what it wants before ", not " and what it found.
    const size_t found = why.find(", not ");
    std::string step = "The launcher has no control for " + std::string(key) + ": ";
    if (found == std::string_view::npos)
        return step + "edit settings.json as the line says " + std::string(kEditFile) + std::string(kPlayAgain);
    const std::string_view wanted = why.substr(0, found);
    step += "settings.json must hold " + std::string(wanted == "a boolean" ? "true or false" : wanted) + " there. ";
    return step + "Edit the file " + std::string(kEditFile) + std::string(kPlayAgain);
}

}  // namespace

std::string refusing_line(std::string_view output) {
    size_t end = output.size();
    while (end > 0) {
        const size_t start = output.rfind('\n', end - 1);
        const size_t from = start == std::string_view::npos ? 0 : start + 1;
        std::string_view line = output.substr(from, end - from);
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) return std::string(line);
        if (start == std::string_view::npos) break;
        end = start;
    }
    return "";
}

std::string game_refusal(const std::string& line) {
    std::string_view key, why;
    if (!settings_refusal(line, key, why)) return line;
    return line + "\n" + refusal_step(key, why);
}

std::string game_exit_text(int32_t status) {
    switch (status) {
    case 0: return "ended normally";
    case 1: return "stopped on a fatal error (status 1)";
    case 2: return "halted (status 2: the game stopped itself)";
    case 3: return "stopped at an unimplemented part of the port (status 3)";
    case 4: return "was stopped by the watchdog (status 4: no frame for too long)";
    case 64: return "rejected its options or settings (status 64)";
    case -9: return "was killed by signal 9 (SIGKILL)";
    case -6: return "was killed by signal 6 (SIGABRT)";
    case -11: return "was killed by signal 11 (a crash: SIGSEGV)";
    default: break;
    }
    if (status < 0 && status != kGameStatusUnknown) return "was killed by signal " + std::to_string(-static_cast<int64_t>(status));
    return "ended with status " + std::to_string(status);
}

std::string game_exit_message(int32_t status, const std::deque<std::string>& lines) {
    const std::string heading = "The game " + game_exit_text(status);
    if (status != kGameStatusRejected) return heading + ".";
    const auto reason = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& l) { return !l.empty(); });
    if (reason == lines.rend()) return heading + ".";
    std::string slot, path;
    if (card_in_use(*reason, slot, path))
        return "The game did not start: memory card " + slot + " (" + path +
               ") is in use by another running game. Close that game, or give this one another card file "
               "(Settings, Memory cards), then press Play again.";
    return heading + ":\n" + game_refusal(*reason);
}

}  // namespace kestrune
