// The application object's disc: the stored disc's state, paths typed, dropped or chosen, a
// finished check written into the settings, and the Disc page.
#include <imgui.h>

#include "launcher/app.h"
#include "menu/ui_style.h"
#include "menu/widgets.h"
#include "runtime/core/printable.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

// The colour of disc_message when disc_message_ok is set; otherwise it is drawn in UI_WARNING.
constexpr uint32_t kGreen = 0x6CC070;

// Line ends count here because pasted or dropped text may end in one; set_disc_path trims only
// spaces and tabs at the front.
bool is_trailing_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Names the first row whichever row a check matched; "?" keeps the page's sentences whole when
// there are no rows.
std::string App::disc_revision_name() const {
    const std::vector<DiscRevision>& rows = disc_check.revisions();
    return rows.empty() ? std::string("?") : rows[0].name;
}

// A check whose thread cannot start ends at once: its reason goes under the path field.
void App::start_disc_check(const std::string& path) {
    // A start that fails at once never shows as running, so poll_disc_check would see no change
    // and report nothing; the message has to be copied here.
    disc_check.start(path);
    if (disc_check.state_field() == DISC_CHECK_FAILED) {
        disc_message = disc_check.message();
        disc_message_ok = false;
    }
}

// Works the state out afresh from the settings and the BIN's size and time, without hashing, so a
// moved or replaced file shows at the next call. The order of the tests matters: a running check
// hides everything else, and a proof outranks a kept refusal.
DiscState App::disc_state() const {
    if (disc_check.state_field() == DISC_CHECK_RUNNING) return DISC_CHECKING;
    const Settings::Disc& disc = settings_file->settings.disc;
    if (disc.path.empty()) return DISC_NONE;
    std::string bin, error;
    // The error is dropped here; disc_state_reason gets the wording again from
    // disc_missing_reason.
    if (!cue_bin_path(settings_file->resolve_path(disc.path), bin, error)) return DISC_NOT_FOUND;
    const FileStamp stamp = file_stamp(bin);
    if (stamp.size < 0) return DISC_NOT_FOUND;
    const std::vector<DiscRevision>& rows = disc_check.revisions();
    // With a known digest, the recorded SHA-1 and the present size decide; the modification time
    // is not compared.
    if (disc_revision_matches(rows, disc.sha1, static_cast<uint64_t>(stamp.size))) return DISC_VERIFIED;
    // A build without the digest counts a disc as checked only while its BIN is still the file
    // the game identified: the same SHA-1 on record, the same size and the same time.
    bool undigested = false;
    for (const DiscRevision& row : rows) undigested = undigested || row.sha1.empty();
    const IdentifiedDisc& proof = settings_file->settings.launcher.identified_disc;
    // For example, a proof with size 700 and time 5 fails once the BIN's time is 6, even at the
    // same size, and the disc falls back to DISC_NOT_CHECKED. The size test also ties the proof to
    // a file that exists, since a stamp of -1 has returned above.
    const bool proven = !proof.sha1.empty() && proof.sha1 == disc.sha1 && proof.size == stamp.size &&
                        proof.modified == stamp.modified;
    if (undigested && proven) return DISC_VERIFIED;
    // Path and stamp must both still match, so replacing the BIN or choosing another disc retires
    // the refusal without anything clearing it.
    const bool refused = !disc_refusal.why.empty() && disc_refusal.path == settings_file->resolve_path(disc.path) &&
                         disc_refusal.stamp == stamp;
    return refused ? DISC_REFUSED : DISC_NOT_CHECKED;
}

std::string App::disc_state_reason(DiscState state) const {
    if (state == DISC_NOT_FOUND) return disc_missing_reason(settings_file->resolve_path(settings_file->settings.disc.path));
    if (state == DISC_REFUSED) return disc_refusal.why;
    return "";
}

// The list belongs to the identification, so it counts only while its SHA-1 is the stored disc's.
// A pass by digest clears that record and so yields no maps.
UnusableMaps App::unusable_maps(DiscState state) const {
    const Settings& settings = settings_file->settings;
    const IdentifiedDisc& proof = settings.launcher.identified_disc;
    if (state != DISC_VERIFIED || proof.sha1.empty() || proof.sha1 != settings.disc.sha1) return {};
    return proof.unusable_maps;
}

// Every typed path and both check buttons come through here. The text is trimmed, unquoted and
// made absolute, then checked: "  '/a/b.cue'" plus a newline becomes /a/b.cue. The settings are
// not touched until poll_disc_check sees a pass.
void App::set_disc_path(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && is_trailing_blank(text[end - 1])) end--;
    size_t begin = 0;
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) begin++;
    std::string path = text.substr(begin, end - begin);
    // A lone quote is its own first and last character, so at least two are required before a pair
    // is stripped.
    if (path.size() > 1 && (path[0] == '\'' || path[0] == '"') && path.back() == path[0])
        path = path.substr(1, path.size() - 2);
    // Blank input leaves the field and the previous message as they were.
    if (path.empty()) return;
    if (!path_is_absolute(path)) {
        // SDL hands over ownership of this string, hence the SDL_free; if the call fails, the path
        // stays relative.
        if (char* cwd = SDL_GetCurrentDirectory()) {
            path = path_join(cwd, path);
            SDL_free(cwd);
        }
    }
    SDL_strlcpy(path_input, path.c_str(), sizeof path_input);
    disc_message.clear();
    std::string bin, error;
    if (!cue_bin_path(path, bin, error)) {
        disc_message = error;
        disc_message_ok = false;
    } else if (path_is_file(bin)) {
        // The check gets the path as given, not the BIN, so a chosen .cue is what ends up in the
        // settings.
        start_disc_check(path);
    } else if (bin == path && path_is_dir(path)) {
        disc_message = path + " is a folder: choose the .cue or the .bin in it.";
        disc_message_ok = false;
    } else {
        disc_message = "Not found: " + bin;
        disc_message_ok = false;
    }
}

void App::poll_disc_check() {
    // Must be read before state(), which collects the worker's result and changes the field. Only
    // the step from running to finished is handled, so each result is written once however often
    // this is called.
    DiscCheckState before = disc_check.state_field();
    DiscCheckState now = disc_check.state();
    if (before != DISC_CHECK_RUNNING || now == DISC_CHECK_RUNNING) return;
    Settings& settings = settings_file->settings;
    // Compared in resolved form, and before the settings change below; a stored path that already
    // resolves to the checked file keeps its spelling.
    bool stored = settings_file->resolve_path(settings.disc.path) == disc_check.path();
    if (now == DISC_CHECK_PASSED) {
        if (!stored) settings.disc.path = disc_check.path();
        settings.disc.sha1 = disc_check.sha1();
        settings.launcher.last_dir = path_dir(disc_check.path());
        // Cleared first so that a pass by digest leaves no earlier proof behind; a pass by data
        // fills it again below.
        settings.launcher.identified_disc = IdentifiedDisc{};
        pages.changed = true;
        if (disc_check.identified_by_data()) {
            const FileStamp stamp = disc_check.bin_stamp();
            // The proof carries the same SHA-1 as disc.sha1, the link that disc_state and
            // unusable_maps test.
            settings.launcher.identified_disc = {settings.disc.sha1, stamp.size, stamp.modified,
                                                 disc_check.unusable_maps()};
            disc_message = "This is " + disc_revision_name() + " (identified by its data).";
        } else {
            const DiscRevision* row = disc_revision_for_sha1(disc_check.revisions(), settings.disc.sha1);
            disc_message = "This is " + (row != nullptr ? row->name : std::string("the disc")) + ".";
        }
        disc_message_ok = true;
        disc_refusal = DiscRefusal{};
    } else if (now == DISC_CHECK_FAILED) {
        // Only the stored disc's refusal is kept: another file that fails is not stored, and its
        // message stands under the path field.
        if (stored) disc_refusal = {disc_check.path(), disc_check.bin_stamp(), disc_check.message()};
        disc_message = disc_check.message();
        disc_message_ok = false;
        // A failed recheck withdraws the stored disc's earlier approval. Without a record to
        // clear, the settings are not marked changed, and another file's failure leaves the stored
        // disc as it was.
        if (stored && (!settings.disc.sha1.empty() || !settings.launcher.identified_disc.sha1.empty())) {
            settings.disc.sha1.clear();
            settings.launcher.identified_disc = IdentifiedDisc{};
            pages.changed = true;
        }
    } else if (now == DISC_CHECK_CANCELLED) {
        // Settings and any kept refusal stay untouched, so a verified disc whose recheck is
        // cancelled is verified again.
        disc_message = "Check cancelled.";
        disc_message_ok = false;
    }
}

void App::draw_disc_page() {
    // Taken once for the whole frame; a button pressed below shows its effect on the next one.
    DiscState state = disc_state();
    const Settings& settings = settings_file->settings;
    std::string stored = settings.disc.path.empty() ? "" : settings_file->resolve_path(settings.disc.path);
    ImGui::TextWrapped("%s Nothing is unpacked or copied.",
                       "Your own dump of the unpatched European disc: a .cue whose first FILE line names the "
                       ".bin, or the .bin itself.");
    ImGui::Spacing();
    const UnusableMaps maps = unusable_maps(state);
    if (begin_info_table("disc")) {
        info_row("Disc", stored.empty() ? "not chosen yet" : stored);
        std::string status = disc_status_text(state, disc_revision_name(), maps);
        // Relies on the enum's order: none, not found and not checked are 0 to 2, below checking
        // and verified.
        if (state <= DISC_NOT_CHECKED || state == DISC_REFUSED || maps.count > 0)
            info_row("Status", status, rgb_color(UI_WARNING));
        else
            info_row("Status", status);
        const std::string reason = disc_state_reason(state);
        if (!reason.empty()) info_row("", reason, rgb_color(UI_WARNING));
        ImGui::EndTable();
    }
    ImGui::Spacing();
    if (maps.count > 0) {
        ImGui::PushStyleColor(ImGuiCol_Text, rgb_color(UI_WARNING));
        ImGui::TextWrapped("%s", unusable_maps_text(maps).c_str());
        ImGui::PopStyleColor();
        ImGui::Spacing();
    }
    if (disc_check.state_field() == DISC_CHECK_RUNNING) {
        fit_text_front("Checking ", printable(disc_check.path()));
        float progress = disc_check.progress();
        char overlay[64];
        // Progress is a fraction: 0.25 shows as "SHA-1 25%".
        SDL_snprintf(overlay, sizeof overlay, "SHA-1 %.0f%%", progress * 100.0);
        ImGui::ProgressBar(progress, ImVec2(-1.0f, 0.0f), overlay);
        if (disc_check.identifying()) ImGui::TextDisabled("The game program is identifying it by its data...");
        // Cancel only raises a flag; this branch keeps drawing until the worker has ended and its
        // result is collected.
        if (ImGui::Button("Cancel")) disc_check.cancel();
        // Leaves out the chooser and the path field, so this page cannot start a second check
        // during one.
        return;
    }
    ImGui::BeginDisabled(dialog_is_open());
    if (ImGui::Button("Choose a file...")) choose_disc_file();
    ImGui::EndDisabled();
    if (state == DISC_NOT_CHECKED) {
        ImGui::SameLine();
        if (ImGui::Button("Check")) set_disc_path(stored);
    } else if ((state == DISC_VERIFIED || state == DISC_REFUSED) && !settings.disc.path.empty()) {
        ImGui::SameLine();
        if (ImGui::Button("Check again")) set_disc_path(stored);
    }
    ImGui::Spacing();
    // Wrapped: a narrow window would cut it.
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
    ImGui::TextWrapped("Or drag the .cue (or the .bin) onto this window, or type its path:");
    ImGui::PopStyleColor();
    const ImGuiStyle& style = ImGui::GetStyle();
    // Room kept for the button beside the field: its text, padding on both sides and the gap. With
    // 100, 4 and 8 that is 116, leaving 384 of 500 for the field.
    float button = ImGui::CalcTextSize("Use this path").x + style.FramePadding.x * 2 + style.ItemSpacing.x;
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - button);
    bool enter = ImGui::InputTextWithHint("##path", "/path/to/Quillmoor.cue", path_input, sizeof path_input,
                                          ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::SameLine();
    if (ImGui::Button("Use this path") || enter) set_disc_path(std::string(path_input));
    // The stored disc's refusal stands under its status already.
    if (!disc_message.empty() && !(state == DISC_REFUSED && disc_message == disc_refusal.why)) {
        ImGui::Spacing();
        ImGui::PushStyleColor(ImGuiCol_Text, rgb_color(disc_message_ok ? kGreen : UI_WARNING));
        ImGui::TextWrapped("%s", disc_message.c_str());
        ImGui::PopStyleColor();
    }
}

}  // namespace kestrune
