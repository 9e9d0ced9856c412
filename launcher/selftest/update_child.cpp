// The update child's four modes; each runs once and ends the process.
#include "launcher/selftest/update_child.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/app_update.h"
#include "launcher/selftest/stored_zip.h"
#include "launcher/update/install.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

// Lets a copy of the launcher play tar, the installed launcher or the relaunched build, chosen
// from its arguments. The zip modes pass whole archives through memory to the stored-zip code. The
// apply mode plans and installs an update of its own folder and hands the new build the arguments
// that select the relaunched mode, whose marker file tells the waiting test how it went.
bool is(const char* arg, const char* text) { return std::strcmp(arg, text) == 0; }

std::string own_folder() {
    const char* base = SDL_GetBasePath();
    return path_strip_slash(base != nullptr ? base : "");
}

int pack(const char* zip, const char* folder) {
    std::string archive, error;
    if (!stored_zip_pack(folder, archive, error)) {
        std::fprintf(stderr, "stand-in tar: %s\n", error.c_str());
        return 1;
    }
    return SDL_SaveFile(zip, archive.data(), archive.size()) ? 0 : 1;
}

int unpack(const char* zip, const char* folder) {
    std::string archive, error;
    // The result is not needed: an archive left empty is shorter than one local header, so
    // stored_zip_extract refuses it with a message.
    read_text_file(zip, archive, nullptr);
    if (!stored_zip_extract(zip, archive, folder, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}

int relaunched(const char* marker) {
    // The clean-up runs first, so a new build that started properly reports "old gone".
    update_cleanup_at_start("");
    SDL_PathInfo info;
    const bool old_present = SDL_GetPathInfo(old_launcher_path(own_folder()).c_str(), &info);
    const std::string text = std::string("relaunched\n") + (old_present ? "old present\n" : "old gone\n");
    return SDL_SaveFile(marker, text.data(), text.size()) ? 0 : 1;
}

int apply(const char* download, const char* digest, const char* tar, const char* marker) {
    UpdateSystem system;
    system.os_kind = 2;
    system.folder = own_folder();
    system.tar = tar;
    // Planning with the download's own directory keeps the plan's download folder the one the file
    // is already in.
    const UpdatePlan plan = update_plan(system, path_dir(download));
    const InstallResult result = install_update(plan, download, digest, {"relaunched", marker}, true);
    std::printf("%s\n", result.message.c_str());
    return result.installed && result.restarted ? 0 : 1;
}

}  // namespace

int update_test_child(int argc, char** argv) {
    // argc counts the program name, so six arguments make 7. Testing it first keeps the argv reads
    // in range; argv[4] and argv[5] are accepted unread.
    if (argc == 7 && is(argv[1], "-c") && is(argv[2], "-f")) return pack(argv[3], argv[6]);
    if (argc == 5 && is(argv[1], "-xf") && is(argv[3], "-C")) return unpack(argv[2], argv[4]);
    if (argc == 3 && is(argv[1], "relaunched")) return relaunched(argv[2]);
    if (argc == 6 && is(argv[1], "apply")) return apply(argv[2], argv[3], argv[4], argv[5]);
    std::fprintf(stderr, "self-test: update: unknown child arguments\n");
    return 64;
}

}  // namespace kestrune
