// The launcher's self-update flow: the release check at start and on request, the package
// download into the settings directory, its SHA-256 check, the hand-over to the installer and
// one message for every ending; the "Update available" window and the Settings page's Updates
// section that drive it. Nothing is downloaded that cannot be bounded and verified.
#include "launcher/app_update.h"

#include <SDL3/SDL.h>
#include <imgui.h>

#include <cstdio>

#include "launcher/app.h"
#include "launcher/launcher_log.h"
#include "launcher/update/download_verify.h"
#include "launcher/update/install.h"
#include "launcher/update/update_cleanup.h"
#include "menu/ui_style.h"
#include "menu/widgets.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

// Drives the self-update as a state machine that the frame loop steps. poll_update_check turns a
// finished check into a wanted window, start_update_download plans and vets an attempt, and
// poll_update_download carries it from downloading to downloaded, through verification and the
// settings save, into install_update_download. Refusals and failures after that start go through
// end_update, which leaves the finished state with a message. The drawing code and the polls share
// LauncherUpdate: prompt_wanted is what the flow asks for, prompt_open is what ImGui shows, and
// draw_update_prompt brings the second in line with the first.
constexpr const char* kCannotUpdate = "This build cannot update itself. ";
constexpr const char* kPromptName = "Update available";
constexpr const char* kGameTitle = "Quillmoor";
constexpr const char* kUpdateNowVariable = "QLM_LAUNCHER_UPDATE_NOW";
constexpr float kPromptWidthEms = 34.0f;
constexpr double kMegabyte = 1048576.0;

// A text that is no version skips nothing; else only a release newer than it is offered.
bool offered_despite_skip(const std::string& skipped, const Version& release) {
    // With "1.4.0" skipped, a release 1.4.0 compares equal and stays hidden, while 1.5.0 compares
    // greater and is offered. An empty or unreadable text fails to parse, so the offer is made.
    Version skipped_version;
    return !version_parse(skipped, skipped_version) || version_compare(release, skipped_version) > 0;
}

// "(at HH:MM)" in local time, or empty when the time is unknown or cannot be converted.
std::string check_time_text(const UpdateCheck& check) {
    SDL_DateTime when;
    // While a check runs, last_check still belongs to an earlier one, so its time is left out
    // rather than shown beside the running check's status.
    if (check.last_check == 0 || check.state == CheckState::checking ||
        !SDL_TimeToDateTime(check.last_check, &when, true))
        return "";
    char text[32];
    // Both fields are padded to two digits: five past nine gives " (at 09:05)". The leading space
    // lets the caller append the text straight to the status.
    SDL_snprintf(text, sizeof text, " (at %02d:%02d)", when.hour, when.minute);
    return text;
}

// Only a check that could not do its work warns; a newer release gets the accent, and the
// remaining states take the style's current text colour.
ImVec4 status_color(CheckState state) {
    switch (state) {
    case CheckState::no_curl:
    case CheckState::check_failed: return rgb_color(UI_WARNING);
    case CheckState::newer: return rgb_color(UI_ACCENT);
    default: return ImGui::GetStyleColorVec4(ImGuiCol_Text);
    }
}

}  // namespace

// Asks update_system() directly: a system_provider set on the application has no say in this
// cleanup.
void update_cleanup_at_start(const std::string& settings_dir) { update_cleanup(update_system(), settings_dir); }

// Every outcome leaves a plan behind: kind 0 with a reason when no update is possible, which
// update_now_reason hands to the window and the Updates section.
void App::plan_update() {
    if (settings_dir.dir.empty()) {
        // The plan is reset first, so no download path of an earlier plan survives for end_update
        // or a cancel to remove.
        update.plan = UpdatePlan{};
        update.plan.reason = "There is no settings directory to download the release into.";
        return;
    }
    const UpdateSystem system = update.system_provider ? update.system_provider() : update_system();
    update.plan = update_plan(system, settings_dir.dir);
}

// An empty text means no objection, not that there is something to install: without a newer
// release it is empty too, as long as the plan allows updates. Callers therefore look at the
// check's state themselves. The plan's reason comes before the release's missing package.
std::string App::update_now_reason() const {
    if (update.plan.kind == 0) return update.plan.reason;
    const Release& release = update.check.release;
    if (update.check.state != CheckState::newer || release.has_package) return "";
    return "The release has no " + build_asset_name(version_text(release.version)) + " package.";
}

// Both "Update now" buttons and the environment variable's answer end up here. The checks run from
// the cheapest to the most specific, and nothing is written to disk until the last has passed.
void App::start_update_download() {
    // These cases return without a message: an attempt is already under way, a game or its check
    // is running, or there is no newer release to fetch.
    if (update.downloading() || play.running() || update.check.state != CheckState::newer) return;
    // The plan is made anew for each attempt, so that the reason below and the download path
    // describe the system as it is now and not as it was when the offer was drawn.
    plan_update();
    // Wanted before the checks: a click in the Updates section has no window yet, and both the
    // progress and a refusal are shown in it.
    update.prompt_wanted = true;
    const std::string reason = update_now_reason();
    if (!reason.empty()) {
        end_update(kCannotUpdate + reason);
        return;
    }
    const Release& release = update.check.release;
    // verify_download later compares against this digest, so a release without one is refused
    // before any bytes are fetched.
    if (release.sha256.empty()) {
        end_update("GitHub gives no SHA-256 digest for " + release.package_name +
                   ", so a download could not be verified: nothing was downloaded or changed.");
        return;
    }
    // The size is handed to the download below and is also the total in the progress text, so zero
    // or a negative value cannot be used.
    if (release.package_size <= 0) {
        end_update("The release gives no size for " + release.package_name +
                   ", so a download could not be bounded: nothing was downloaded or changed.");
        return;
    }
    if (!is_https_url(release.package_url)) {
        end_update("The release's package address is not https (" + release.package_url +
                   "): nothing was downloaded or changed.");
        return;
    }
    // The download goes into the settings directory, which need not exist before the launcher has
    // saved anything.
    create_directories(settings_dir.dir, nullptr);
    update.message.clear();
    // The state changes before the worker starts: from here on downloading() holds, and a second
    // start or a new check is turned away.
    update.download_state = DownloadState::downloading;
    launcher_log("update: downloading " + release.package_url + " (" + std::to_string(release.package_size) +
                 " bytes) to " + update.plan.download);
    update.download.start(release.package_url, update.plan.download, release.package_size);
}

// The common end of an attempt that installed nothing. It removes whatever was downloaded, keeps
// the message for the window and asks for the window, which in the finished state may open on any
// page.
void App::end_update(const std::string& message) {
    if (!update.plan.download.empty()) SDL_RemovePath(update.plan.download.c_str());
    update.download_state = DownloadState::finished;
    update.message = message;
    update.prompt_wanted = true;
    launcher_log("update: " + message);
}

// Works only while bytes are still arriving. Once the state is downloaded, verification and
// installation go on and this does nothing. Unlike end_update it goes back to idle with the window
// unwanted, since a player who cancelled needs no message.
void App::cancel_update_download() {
    if (update.download_state != DownloadState::downloading) return;
    update.download.stop();
    // The worker has ended: nothing writes the file any more.
    if (!update.plan.download.empty()) SDL_RemovePath(update.plan.download.c_str());
    launcher_log("update: the download was cancelled");
    update.prompt_wanted = false;
    update.download_state = DownloadState::idle;
}

// Called repeatedly, it does its work once per check: the first test passes only while a check is
// under way, the second only when that check has just ended.
void App::poll_update_check() {
    if (update.check.state != CheckState::checking) return;
    if (update_check_poll(update.check) == CheckState::checking) return;
    const std::string detail = update.check.state == CheckState::no_curl ? " (" + update.check.message + ")" : "";
    launcher_log("update check (" + update.check.repository + "): " + update_status_text(update.check) + detail);
    // prompt_after_check tells the check made at start from one asked for with "Check now". Only
    // the former opens the window, and only it heeds the skipped version.
    if (update.check.state == CheckState::newer && update.prompt_after_check &&
        offered_despite_skip(settings_file->settings.launcher.updates.skipped, update.check.release.version)) {
        update.prompt_wanted = true;
        // The unattended answer is given only when nothing stands against the update. Otherwise
        // the ordinary offer opens and shows the reason, instead of an attempt that ends at once.
        if (update.update_now_answer && update_now_reason().empty()) {
            launcher_log(std::string("update: Update now, answered by ") + kUpdateNowVariable);
            start_update_download();
        }
    } else if (update.check.state != CheckState::newer && update.download_state == DownloadState::idle) {
        // The offer's release is no longer known to be newer (a failed check forgets it).
        update.prompt_wanted = false;
    }
    // Cleared after every finished check, whatever it found, so the wish to open the window does
    // not carry over to a later one.
    update.prompt_after_check = false;
}

// Moves at most one stage per call: first the transfer, then in a later frame the verification,
// then the installation from the save's callback.
void App::poll_update_download() {
    if (update.download_state == DownloadState::downloading) {
        // A result of 1 means the transfer is still running; download.result is read only after
        // that.
        if (update.download.poll() == 1) return;
        const CurlResult& result = update.download.result;
        switch (result.kind) {
        // A cancelled transfer goes back to idle without a message, unlike a failed one.
        case CurlOutcome::cancelled: update.download_state = DownloadState::idle; break;
        case CurlOutcome::ok:
            launcher_log("update: downloaded " + std::to_string(update.download.bytes_so_far()) + " bytes");
            update.download_state = DownloadState::downloaded;
            break;
        default: end_update("The download failed (" + result.error + "); nothing was changed."); break;
        }
        return;  // a finished download is verified in the next frame, after the window said so
    }
    // install_waits keeps the frames that pass during a slow settings save from verifying the file
    // again and queueing a second installation.
    if (update.download_state != DownloadState::downloaded || update.install_waits) return;
    const std::string digest = "sha256:" + update.check.release.sha256;
    const std::string& download = update.plan.download;
    std::string error;
    if (!verify_download(download, digest, error)) {
        end_update("The download did not pass its check (" + error + "); nothing was changed.");
        return;
    }
    launcher_log("update: " + download + " matches the release's SHA-256");
    // Set before save_then, so that the callback's reset comes after it even if the save finishes
    // within the call.
    update.install_waits = true;
    save_then([this, digest] {
        update.install_waits = false;
        // The digest is captured by value because the callback may run after this function has
        // returned; install_update receives the same text that was verified here.
        install_update_download(digest);
    });
}

// The verified download installed once the settings are saved: a new launcher reads them.
void App::install_update_download(const std::string& digest) {
    // A failed save stops the update before anything is replaced, and end_update removes the
    // verified download.
    if (!pages.save_error.empty()) {
        end_update("The update did not happen: the settings could not be saved: " + pages.save_error + ".");
        return;
    }
    const InstallResult result = install_update(update.plan, update.plan.download, digest, update.relaunch_args, true);
    launcher_log("update: " + result.message);
    // Three endings, and each leaves the downloaded state, so the poll does not verify again. A
    // restart makes this launcher quit; an installation without a restart keeps the window open
    // with its message; anything else is a failure that end_update cleans up after.
    if (result.restarted) {
        update.download_state = DownloadState::idle;
        update.prompt_wanted = false;
        quit = true;
    } else if (result.installed) {
        update.download_state = DownloadState::finished;
        update.message = "The update is installed: " + result.message + ".";
    } else {
        end_update("The update did not happen: " + result.message + ".");
    }
}

// Back to idle with the old outcome forgotten, so the next time the window is wanted it shows an
// offer and not the last attempt's message.
void App::close_update_prompt() {
    update.download_state = DownloadState::idle;
    update.message.clear();
    update.prompt_wanted = false;
}

// What a choice does depends on the stage. After the download nothing is accepted; during it,
// every choice but update_now means cancel; otherwise the choice is carried out and, except for
// update_now, the window closes.
void App::update_action(UpdateAction action) {
    if (update.download_state == DownloadState::downloaded) return;
    if (update.download_state == DownloadState::downloading) {
        if (action != UpdateAction::update_now) cancel_update_download();
        return;
    }
    switch (action) {
    // Returns instead of breaking: the window has to stay for the progress or the refusal.
    case UpdateAction::update_now: start_update_download(); return;
    case UpdateAction::release_page: open_url(release_page_for(update.check)); break;
    case UpdateAction::skip:
        // The tag is stored as the release gives it; offered_despite_skip parses it at the next
        // check made at start.
        settings_file->settings.launcher.updates.skipped = update.check.release.tag;
        pages.changed = true;
        break;
    default: break;
    }
    close_update_prompt();
}

// Clearing prompt_after_check first keeps the result in the Updates section: a player who asked
// there gets no window on top of it.
void App::check_updates_now() {
    if (update.downloading()) return;
    update.prompt_after_check = false;
    update_check_start(update.check);
}

// Runs every frame. An unwanted window that is still open passes the first test on purpose,
// because it can only be closed from inside its own Begin and End further down.
void App::draw_update_prompt() {
    if (!update.prompt_wanted && !update.prompt_open) return;
    if (update.prompt_wanted && !update.prompt_open) {
        // An offer may interrupt only on the Play page. Progress or an outcome belongs to an
        // attempt already begun and may open anywhere.
        const bool offer = update.download_state == DownloadState::idle;
        const bool place = page == PAGE_PLAY || !offer;
        // An offer also waits out a running check: only the release it finds newer is offered.
        const bool release_known = !offer || update.check.state == CheckState::newer;
        // Nothing is dropped here: prompt_wanted stays set, so the window opens in the first frame
        // in which the game has ended, no input is being captured and the page fits.
        if (!place || !release_known || play.running() || pages.capture.active) return;  // waits, still wanted
        if (!ImGui::IsPopupOpen(kPromptName)) ImGui::OpenPopup(kPromptName);
        if (update.download_state == DownloadState::idle) {
            const std::string reason = update_now_reason();
            launcher_log(std::string("update prompt: ") + kGameTitle + " " +
                         version_text(update.check.release.version) + " is available (you have " +
                         update.check.version + ")" + (reason.empty() ? "" : "; no Update now: " + reason));
        }
    }
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // Centred anew every frame, since the window resizes itself and each stage has a different
    // height.
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + viewport->Size.x * 0.5f, viewport->Pos.y + viewport->Size.y * 0.5f),
                            ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal(kPromptName, nullptr,
                                ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
        // ImGui may have closed the popup by itself. With prompt_open cleared, a window that is
        // still wanted is opened again in the next frame.
        update.prompt_open = false;
        return;
    }
    update.prompt_open = true;
    const Release& release = update.check.release;
    ImGui::Text("%s %s is available (you have %s).", kGameTitle, version_text(release.version).c_str(),
                update.check.version.c_str());
    const float wrap = kPromptWidthEms * ImGui::GetFontSize();
    ImGui::PushTextWrapPos(wrap);
    // Without key repeat, so holding Escape counts once and does not also answer the next thing
    // shown.
    const bool escape = ImGui::IsKeyPressed(ImGuiKey_Escape, false);
    // The stage is read once per frame. A button that changes it takes effect in the next frame's
    // drawing, though an unwanted window is closed below in this one.
    switch (update.download_state) {
    case DownloadState::idle: {
        const std::string reason = update_now_reason();
        if (!reason.empty()) {
            ImGui::TextDisabled("%s%s", kCannotUpdate, reason.c_str());
            ImGui::TextDisabled("The release page has its packages and what changed.");
            ImGui::Spacing();
        } else {
            ImGui::TextDisabled("Update now downloads %s, checks it and restarts the launcher.",
                                release.package_name.c_str());
            ImGui::Spacing();
            // Return presses the focused button only while the navigation cursor shows; a
            // mouse user has hidden it, so it is shown with the focus.
            if (ImGui::IsWindowAppearing()) {
                ImGui::SetKeyboardFocusHere(0);
                ImGui::SetNavCursorVisible(true);
            }
            if (ImGui::Button("Update now")) start_update_download();
            ImGui::SameLine();
        }
        if (ImGui::Button("Release page")) update_action(UpdateAction::release_page);
        ImGui::SameLine();
        if (ImGui::Button("Later") || escape) update_action(UpdateAction::later);
        ImGui::SameLine();
        if (ImGui::Button("Skip this version")) update_action(UpdateAction::skip);
        break;
    }
    case DownloadState::downloading: {
        char overlay[96];
        // Megabytes of 1048576 bytes: 13107200 of 52428800 bytes reads "12.5 of 50.0 MB".
        SDL_snprintf(overlay, sizeof overlay, "%.1f of %.1f MB",
                     static_cast<double>(update.download.bytes_so_far()) / kMegabyte,
                     static_cast<double>(release.package_size) / kMegabyte);
        ImGui::TextDisabled("Downloading %s", release.package_name.c_str());
        ImGui::ProgressBar(update.download.progress(), ImVec2(wrap, 0.0f), overlay);
        if (ImGui::Button("Cancel") || escape) cancel_update_download();
        break;
    }
    case DownloadState::downloaded: ImGui::TextDisabled("Checking the download and installing it..."); break;
    case DownloadState::finished:
        ImGui::PushStyleColor(ImGuiCol_Text, rgb_color(UI_WARNING));
        ImGui::TextUnformatted(update.message.c_str());
        ImGui::PopStyleColor();
        ImGui::TextDisabled(
            "The installed launcher is unchanged unless this says otherwise; the release page has the packages.");
        ImGui::Spacing();
        if (ImGui::Button("Release page")) update_action(UpdateAction::release_page);
        ImGui::SameLine();
        if (ImGui::Button("Close") || escape) update_action(UpdateAction::later);
        break;
    }
    ImGui::PopTextWrapPos();
    // The buttons only clear prompt_wanted; the popup is really closed here, between its Begin and
    // End, where CloseCurrentPopup applies to it.
    if (!update.prompt_wanted) {
        ImGui::CloseCurrentPopup();
        update.prompt_open = false;
    }
    ImGui::EndPopup();
}

void App::draw_updates_section(float x) {
    // A settings file of a newer schema is not edited: the checkbox and "Forget" are disabled,
    // while checking and updating, which do not depend on changing it, stay available.
    const bool read_only = settings_file->state == SETTINGS_NEWER_SCHEMA;
    Settings::Updates& settings = settings_file->settings.launcher.updates;
    section_heading("Updates");
    ImGui::BeginDisabled(read_only);
    row_label("At start", x);
    if (ImGui::Checkbox("Check for updates when the launcher starts", &settings.check)) pages.changed = true;
    ImGui::EndDisabled();

    row_label("Version", x);
    ImGui::Text("%s", update.check.version.c_str());

    row_label("Last check", x);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::PushStyleColor(ImGuiCol_Text, status_color(update.check.state));
    const std::string status = update_status_text(update.check) + check_time_text(update.check);
    ImGui::TextUnformatted(status.c_str());
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();

    if (!settings.skipped.empty()) {
        row_label("Skipped", x);
        ImGui::Text("%s (not offered again; a newer release is)", settings.skipped.c_str());
        ImGui::SameLine();
        ImGui::BeginDisabled(read_only);
        if (ImGui::SmallButton("Forget")) {
            settings.skipped.clear();
            pages.changed = true;
        }
        ImGui::EndDisabled();
    }

    const bool busy = update.downloading();
    if (update.check.state == CheckState::newer) {
        const std::string reason = update_now_reason();
        if (!reason.empty()) {
            row_label("Update", x);
            ImGui::PushTextWrapPos(0.0f);
            ImGui::TextDisabled("%s%s", kCannotUpdate, reason.c_str());
            ImGui::PopTextWrapPos();
        }
        ImGui::Indent(x);
        // With a reason against it the button is left out, not greyed, since the line above
        // already explains why.
        if (reason.empty()) {
            ImGui::BeginDisabled(busy);
            if (ImGui::Button("Update now")) start_update_download();
            ImGui::EndDisabled();
            ImGui::SameLine();
        }
    } else {
        // Both branches indent once, so the single Unindent at the end balances either.
        ImGui::Indent(x);
    }
    // One check at a time, and none during a download, whose release data in update.check is still
    // needed for the digest.
    ImGui::BeginDisabled(update.check.state == CheckState::checking || busy);
    if (ImGui::Button("Check now")) check_updates_now();
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Release page")) open_url(release_page_for(update.check));
    ImGui::Unindent(x);
}

}  // namespace kestrune
