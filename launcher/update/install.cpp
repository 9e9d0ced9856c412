// The install of a release: the AppImage swap, the release-folder install with its put-back
// list, and the start of the installed launcher.
#include "launcher/update/install.h"

#include <SDL3/SDL.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "launcher/remove_tree.h"
#include "launcher/update/download_verify.h"
#include "launcher/update/run_capture.h"
#include "runtime/core/durable_file.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

constexpr char kNothingChanged[] = "; nothing was changed";
constexpr char kGameName[] = "quilmo";
// The part of tar's output that reaches a message.
constexpr size_t kTarOutputTail = 600;

void (*g_staged_copy_hook)(const std::string&) = nullptr;

// The staged copy must be the release itself: a copy that changed between the copy and its use
// (a full disk, another program) is never installed.
bool staged_copy_matches(const std::string& staged, const std::string& digest) {
    if (g_staged_copy_hook != nullptr) g_staged_copy_hook(staged);
    std::string error;
    const std::string actual = file_sha256(staged, error);
    return !actual.empty() && actual == sha256_digest_digits(digest);
}

std::string mismatch_text(const std::string& staging) {
    return "the copy in " + staging + " does not match the release's SHA-256";
}

// The environment of the running launcher without the variable that asked it to update now,
// so that the new launcher does not download and install again.
SDL_Environment* relaunch_environment() {
    SDL_Environment* env = SDL_CreateEnvironment(false);
    if (env == nullptr) return nullptr;
    char** variables = SDL_GetEnvironmentVariables(SDL_GetEnvironment());
    for (char** v = variables; v != nullptr && *v != nullptr; v++) {
        const char* equals = std::strchr(*v, '=');
        if (equals == nullptr) continue;
        const std::string name(*v, static_cast<size_t>(equals - *v));
        if (name != "QLM_LAUNCHER_UPDATE_NOW") SDL_SetEnvironmentVariable(env, name.c_str(), equals + 1, true);
    }
    SDL_free(variables);
    return env;
}

void start_new_launcher(InstallResult& result, const UpdatePlan& plan, const std::string& download,
                        const std::vector<std::string>& args, bool restart, const std::string& message) {
    result.installed = true;
    SDL_RemovePath(download.c_str());
    if (!restart) {
        result.message = message;
        return;
    }
    std::vector<const char*> argv = {plan.launcher.c_str()};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    SDL_Environment* env = relaunch_environment();
    SDL_PropertiesID props = SDL_CreateProperties();
    SDL_SetPointerProperty(props, SDL_PROP_PROCESS_CREATE_ARGS_POINTER, argv.data());
    if (env != nullptr) SDL_SetPointerProperty(props, SDL_PROP_PROCESS_CREATE_ENVIRONMENT_POINTER, env);
    SDL_SetBooleanProperty(props, SDL_PROP_PROCESS_CREATE_BACKGROUND_BOOLEAN, true);
    SDL_Process* process = SDL_CreateProcessWithProperties(props);
    SDL_DestroyProperties(props);
    if (process != nullptr) {
        SDL_DestroyProcess(process);  // a background process runs on
        result.restarted = true;
        result.message = message + "; the new launcher was started";
    } else {
        result.message = message + ", but the new launcher could not be started (cannot start " + plan.launcher +
                         ": " + SDL_GetError() + "): start it again";
    }
    if (env != nullptr) SDL_DestroyEnvironment(env);
}

InstallResult install_appimage(const UpdatePlan& plan, const std::string& download, const std::string& digest,
                               const std::vector<std::string>& args, bool restart) {
    InstallResult result;
    const std::string& staging = plan.staging;
    SDL_RemovePath(staging.c_str());
    std::string error;
    if (!SDL_CopyFile(download.c_str(), staging.c_str())) {
        error = "cannot write the new AppImage beside the old one (" + staging + "): " + SDL_GetError();
    } else if (chmod(staging.c_str(), 0755) != 0) {
        error = "cannot make " + staging + " executable: " + std::strerror(errno);
    } else if (!durable_sync_file(staging.c_str())) {
        // On the disk before the rename: after a power loss the rename must not stand for a
        // file whose data never got there.
        error = "cannot write the new AppImage beside the old one (" + staging + "): " + std::strerror(errno);
    } else if (!staged_copy_matches(staging, digest)) {
        error = mismatch_text(staging);
    } else if (!SDL_RenamePath(staging.c_str(), plan.target.c_str())) {
        error = "cannot replace " + plan.target + ": " + SDL_GetError();
    }
    if (!error.empty()) {
        result.message = error + kNothingChanged;
        SDL_RemovePath(staging.c_str());
        return result;
    }
    // The rename itself on the disk; should the folder not flush, the old or the new AppImage
    // stands whole after a power loss, so the install goes on.
    durable_sync_folder(plan.target.c_str());
    start_new_launcher(result, plan, download, args, restart, "the AppImage " + plan.target + " was replaced");
    return result;
}

// One move of the release-folder install, in the put-back list: (from, to) was renamed, or
// to is empty and from is a folder the install created.
struct PutBackEntry {
    std::string from;
    std::string to;
};

class FolderInstall {
  public:
    FolderInstall(const UpdatePlan& plan, const std::string& download, const std::vector<std::string>& args,
                  bool restart)
        : plan_(plan), download_(download), args_(args), restart_(restart), new_(path_join(plan.staging, "new")),
          old_(path_join(plan.staging, "old")) {}

    InstallResult run(const std::string& digest);

  private:
    // The install's exit while the release folder is still untouched.
    InstallResult abandon(const std::string& text) {
        result_.message = text + kNothingChanged;
        remove_tree(plan_.staging, nullptr);
        return result_;
    }
    bool move_entry(const std::string& from, const std::string& to) {
        if (!SDL_RenamePath(from.c_str(), to.c_str())) {
            error_ = "cannot move " + from + " to " + to + ": " + SDL_GetError();
            return false;
        }
        put_back_.push_back({from, to});
        return true;
    }
    bool unpack(std::string& failure);
    std::string release_root() const;
    std::string refusal(const std::vector<TreeEntry>& entries) const;
    bool move_in(const std::string& root, const TreeEntry& entry);
    // Undoes the put-back list newest first, every step tried; true when all of them worked.
    bool put_back() {
        bool complete = true;
        for (auto it = put_back_.rbegin(); it != put_back_.rend(); ++it) {
            const bool undone = it->to.empty() ? SDL_RemovePath(it->from.c_str())
                                               : SDL_RenamePath(it->to.c_str(), it->from.c_str());
            complete = complete && undone;
        }
        return complete;
    }

    const UpdatePlan& plan_;
    const std::string& download_;
    const std::vector<std::string>& args_;
    const bool restart_;
    const std::string new_;
    const std::string old_;
    InstallResult result_;
    std::string error_;
    std::vector<PutBackEntry> put_back_;
};

// Runs tar on the staged package.zip into new; false with the message's text in failure.
bool FolderInstall::unpack(std::string& failure) {
    std::string output;
    int status = -1;
    if (!run_and_capture({plan_.tar, "-xf", "package.zip", "-C", "new"}, plan_.staging, output, status)) {
        failure = "cannot unpack the release: " + output;
        return false;
    }
    if (status == 0) return true;
    if (output.size() > kTarOutputTail) output = "..." + output.substr(output.size() - kTarOutputTail);
    while (!output.empty() && (output.back() == '\r' || output.back() == '\n')) output.pop_back();
    failure = "cannot unpack the release (" + plan_.tar + " -xf, status " + std::to_string(status) + "): " + output;
    return false;
}

// new when the launcher lies at its top, else its one folder when the launcher lies there;
// empty when neither. Links are neither files nor folders here.
std::string FolderInstall::release_root() const {
    if (path_kind(path_join(new_, kLauncherName)) == PATH_FILE) return new_;
    const std::vector<TreeEntry> entries = list_tree(new_);
    if (entries.empty() || !entries[0].is_dir()) return "";
    for (size_t i = 1; i < entries.size(); i++)
        if (entries[i].path.find('/') == std::string::npos) return "";
    const std::string folder = path_join(new_, entries[0].path);
    return path_kind(path_join(folder, kLauncherName)) == PATH_FILE ? folder : "";
}

// Why the release cannot go into the folder as it is (empty: it can), before anything moves.
std::string FolderInstall::refusal(const std::vector<TreeEntry>& entries) const {
    for (const TreeEntry& entry : entries) {
        // A link from the zip could make a later step write through it, out of the folder.
        if (entry.kind != PATH_FILE && entry.kind != PATH_FOLDER)
            return "the release's zip holds " + entry.path + ", which is neither a file nor a folder";
    }
    for (const TreeEntry& entry : entries) {
        const std::string destination = path_join(plan_.target, entry.path);
        const PathKind there = path_kind(destination);
        if (there == PATH_MISSING || (there == PATH_FOLDER) == entry.is_dir()) continue;
        return "the install has " + destination +
               (entry.is_dir() ? " as a file where the release has a folder" : " as a folder where the release has a file");
    }
    return "";
}

bool FolderInstall::move_in(const std::string& root, const TreeEntry& entry) {
    const std::string destination = path_join(plan_.target, entry.path);
    const bool exists = path_kind(destination) != PATH_MISSING;
    if (entry.is_dir()) {
        if (exists) return true;
        if (!SDL_CreateDirectory(destination.c_str())) {
            error_ = "cannot create " + destination + ": " + SDL_GetError();
            return false;
        }
        put_back_.push_back({destination, ""});
        return true;
    }
    if (exists) {
        std::string aside;
        if (entry.path == kLauncherName) {
            aside = old_launcher_path(plan_.target);
        } else {
            aside = path_join(old_, entry.path);
            if (!create_directories(path_dir(aside), &error_)) return false;
        }
        if (!move_entry(destination, aside)) return false;
    }
    return move_entry(path_join(root, entry.path), destination);
}

InstallResult FolderInstall::run(const std::string& digest) {
    const std::string& staging = plan_.staging;
    if (staging_has_leftovers(staging)) {
        result_.message = "a previous update left files it could not put back in " + staging + kNothingChanged;
        return result_;
    }
    remove_tree(staging, nullptr);
    if (path_kind(staging) != PATH_MISSING) {
        result_.message = "cannot remove the previous update's staging folder " + staging + kNothingChanged;
        return result_;
    }
    if (!create_directories(new_, &error_) || !create_directories(old_, &error_))
        return abandon("cannot create the staging folder: " + error_);
    const std::string package = path_join(staging, "package.zip");
    if (!SDL_CopyFile(download_.c_str(), package.c_str()))
        return abandon("cannot copy the download into " + staging + ": " + SDL_GetError());
    if (!staged_copy_matches(package, digest)) return abandon(mismatch_text(staging));
    std::string failure;
    if (!unpack(failure)) return abandon(failure);

    const std::string root = release_root();
    if (root.empty() || path_kind(path_join(root, kGameName)) != PATH_FILE)
        return abandon(std::string("the release's zip has no ") + kLauncherName + " and " + kGameName +
                       " (at its top or in its one folder)");
    const std::vector<TreeEntry> entries = list_tree(root);
    const std::string refused = refusal(entries);
    if (!refused.empty()) return abandon(refused);
    const std::string old_launcher = old_launcher_path(plan_.target);
    if (path_kind(old_launcher) != PATH_MISSING && !SDL_RemovePath(old_launcher.c_str()))
        return abandon("cannot remove " + old_launcher + " (a previous update's launcher, still running?): " +
                       SDL_GetError());

    for (const TreeEntry& entry : entries) {
        if (move_in(root, entry)) continue;
        if (put_back()) {
            result_.message = error_ + kNothingChanged;
            remove_tree(staging, nullptr);
        } else {
            result_.message = error_ + "; putting the old files back failed too (what is missing is in " + staging +
                              "): the install may be damaged, get the release from its page";
        }
        return result_;
    }
    remove_tree(staging, nullptr);
    start_new_launcher(result_, plan_, download_, args_, restart_, "the install folder " + plan_.target + " was updated");
    return result_;
}

}  // namespace

InstallResult install_update(const UpdatePlan& plan, const std::string& download, const std::string& digest,
                             const std::vector<std::string>& args, bool restart) {
    InstallResult result;
    if (plan.kind == 0) {
        result.message = plan.reason;
        return result;
    }
    std::string error;
    if (!verify_download(download, digest, error)) {
        result.message = error + kNothingChanged;
        return result;
    }
    if (plan.kind == 1) return install_appimage(plan, download, digest, args, restart);
    return FolderInstall(plan, download, args, restart).run(digest);
}

bool staging_has_leftovers(const std::string& staging) {
    // A link in the staging folder's place holds nothing of the install: it is only removed.
    if (path_kind(staging) != PATH_FOLDER) return false;
    for (const TreeEntry& entry : list_tree(path_join(staging, "old")))
        if (!entry.is_dir()) return true;
    return false;
}

void install_set_staged_copy_hook(void (*hook)(const std::string&)) { g_staged_copy_hook = hook; }

}  // namespace kestrune
