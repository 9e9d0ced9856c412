// The disc check: the .cue reader, the known revision and the hashing worker.
#include "launcher/disc_check.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "launcher/game_exit.h"
#include "launcher/game_process.h"
#include "launcher/launcher_log.h"
#include "runtime/cd/accepted_disc.h"
#include "runtime/core/sha.h"
#include "settings/json_value.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

constexpr size_t kDiscReadSize = 4 * 1024 * 1024;
// The identification's report is a few hundred bytes an item; the rest of a longer one is
// dropped. The worker looks at the child and the cancel flag this often.
constexpr size_t kReportLimit = 4 * 1024 * 1024;
// Bounds both how often a finished child is noticed and how long a cancel waits before the child
// is stopped.
constexpr Uint32 kIdentifyPollMs = 10;
// A .cue sheet is a few lines: anything larger is not one, and the sheet is read every frame
// the disc state is shown.
constexpr int64_t kCueLimit = 64 * 1024;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The first item of a --print-game-data report whose status is not "ok": "name: status".
std::string first_failed_item(const std::string& report) {
    std::string error;
    JsonValue root = json_from_text(report, &error);
    const JsonValue* items = json_find_const(root, "items");
    // Output that is not such a report gives an empty text, and the caller then describes how the
    // program ended instead.
    if (items == nullptr || items->type != JSON_ARRAY) return "";
    for (const JsonValue& item : items->elements) {
        const JsonValue* status = json_find_const(item, "status");
        const JsonValue* name = json_find_const(item, "name");
        // Items without a readable status are passed over rather than blamed. With A "ok" and B
        // "missing", the result is "B: missing".
        if (status == nullptr || status->type != JSON_STRING || status->string == "ok") continue;
        return (name != nullptr && name->type == JSON_STRING ? name->string : "?") + ": " + status->string;
    }
    return "";
}

// 1 gives "1 map cannot be used", 3 gives "3 maps cannot be used".
std::string maps_count_text(int64_t count) {
    return std::to_string(count) + (count == 1 ? " map cannot" : " maps cannot") + " be used";
}

}  // namespace

// A report without the list counts as no unusable maps. The count covers the whole list while the
// names stop at kUnusableMapsNamed, and unusable_maps_text turns the difference into "and N more".
UnusableMaps unusable_maps_in_report(const std::string& report) {
    const JsonValue root = json_from_text(report, nullptr);
    const JsonValue* stages = json_find_const(root, "stage_overlays");
    const JsonValue* unusable = stages != nullptr ? json_find_const(*stages, "unusable") : nullptr;
    UnusableMaps maps;
    if (unusable == nullptr || unusable->type != JSON_ARRAY) return maps;
    maps.count = static_cast<int64_t>(unusable->elements.size());
    for (size_t i = 0; i < unusable->elements.size() && i < kUnusableMapsNamed; i++) {
        const JsonValue* name = json_find_const(unusable->elements[i], "name");
        // An entry without a name still gets a place, so that count minus names stays the number
        // of maps not listed.
        maps.names.push_back(name != nullptr && name->type == JSON_STRING ? name->string : "?");
    }
    return maps;
}

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<DiscRevision>& known_disc_revisions() {
    static const std::vector<DiscRevision> rows = {{accepted_disc.label, accepted_disc.product, accepted_disc.sha1,
                                                    accepted_disc.cue_name, accepted_disc.region, accepted_disc.size}};
    return rows;
}

// Rows without a digest are skipped, or the empty SHA-1 of a check that never finished would match
// them. The pointer leads into the caller's vector and is good only as long as that is left
// unchanged.
const DiscRevision* disc_revision_for_sha1(const std::vector<DiscRevision>& revisions, const std::string& sha1) {
    for (const DiscRevision& row : revisions)
        if (!row.sha1.empty() && row.sha1 == sha1) return &row;
    return nullptr;
}

// Stricter than the digest alone: the size has to agree with the same row, and an unknown digest
// never matches.
bool disc_revision_matches(const std::vector<DiscRevision>& revisions, const std::string& sha1, uint64_t size) {
    const DiscRevision* row = disc_revision_for_sha1(revisions, sha1);
    return row != nullptr && row->size == size;
}

// -1 stands for a missing path or one that is no regular file, which keeps it apart from an empty
// file's 0.
int64_t regular_file_size(const std::string& path) {
    SDL_PathInfo info;
    if (!SDL_GetPathInfo(path.c_str(), &info) || info.type != SDL_PATHTYPE_FILE) return -1;
    return static_cast<int64_t>(info.size);
}

// Size and modification time, compared before and after a check to notice a change without hashing
// again. A path that is no regular file gives the default stamp.
FileStamp file_stamp(const std::string& path) {
    SDL_PathInfo info;
    if (!SDL_GetPathInfo(path.c_str(), &info) || info.type != SDL_PATHTYPE_FILE) return {};
    return {static_cast<int64_t>(info.size), static_cast<int64_t>(info.modify_time)};
}

// A path without the .cue ending, in either case, is taken as the image itself and succeeds
// without a look at the disk; whether the image exists is for the callers to find out.
bool cue_bin_path(const std::string& path, std::string& bin, std::string& error) {
    if (path.size() < 4 || SDL_strcasecmp(path.c_str() + path.size() - 4, ".cue") != 0) {
        bin = path;
        return true;
    }
    int64_t size = regular_file_size(path);
    // A missing sheet has size -1 and passes this test, so that read_text_file reports the real
    // reason.
    if (size > kCueLimit) {
        error = path + ": not a .cue sheet (larger than 64 KiB)";
        return false;
    }
    std::string text;
    if (!read_text_file(path, text, &error)) return false;
    size_t pos = 0;
    // Carriage return and newline each end a line, so a CRLF pair only adds an empty line between
    // two real ones. At the end of the text pos becomes size + 1, which ends the loop.
    while (pos <= text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        size_t i = pos;
        while (i < end && is_blank(text[i])) i++;
        // More than four characters must remain, so text[i + 4] is still on this line. The first
        // FILE line decides and later ones are not read: FILE "disc.bin" BINARY gives disc.bin.
        if (end - i > 4 && text.compare(i, 4, "FILE") == 0 && is_blank(text[i + 4])) {
            i += 4;
            while (i < end && is_blank(text[i])) i++;
            std::string name;
            if (i < end && text[i] == '"') {
                size_t close = text.find('"', i + 1);
                // The closing quote must be on the same line; otherwise the name stays empty and
                // is reported as unreadable below.
                if (close != std::string::npos && close < end) name = text.substr(i + 1, close - i - 1);
            } else {
                // An unquoted name ends at the first blank, so a name with spaces has to be
                // quoted.
                size_t stop = i;
                while (stop < end && !is_blank(text[stop])) stop++;
                name = text.substr(i, stop - i);
            }
            if (name.empty()) {
                error = path + ": cannot read its FILE line";
                return false;
            }
            // The name is resolved against the sheet's directory, not the launcher's working
            // directory: /discs/a.cue naming a.bin means /discs/a.bin.
            bin = path_resolve(path_dir(path), name);
            return true;
        }
        pos = end + 1;
    }
    error = path + ": no FILE line (is it a .cue sheet?)";
    return false;
}

// Empty when the image is there. An image reached through a .cue is reported as what the sheet
// names, because the path the player chose does exist in that case.
std::string disc_missing_reason(const std::string& path) {
    std::string bin, error;
    if (!cue_bin_path(path, bin, error)) return error;
    SDL_PathInfo info;
    const bool there = SDL_GetPathInfo(bin.c_str(), &info);
    if (there && info.type == SDL_PATHTYPE_FILE) return "";
    if (bin == path) return path + (there ? " is not a file" : " does not exist");
    return "the .cue names " + bin + (there ? ", which is not a file" : ", which does not exist");
}

std::string disc_status_text(int32_t state, const std::string& revision_name, const UnusableMaps& maps) {
    switch (state) {
    case DISC_NONE: return "not chosen yet";
    case DISC_NOT_FOUND: return "not found";
    case DISC_NOT_CHECKED: return "not checked";
    case DISC_CHECKING: return "checking...";
    // Only a verified disc mentions its maps: the revision's name is followed by ": 2 maps cannot
    // be used", or by ", checked" when there are none.
    case DISC_VERIFIED: return revision_name + (maps.count > 0 ? ": " + maps_count_text(maps.count) : ", checked");
    case DISC_REFUSED: return "refused";
    default: return "?";
    }
}

// The game ends with "port: fatal: game data: WSTAGnnn is unusable: <what failed>" (status 1)
// when the player enters a map whose stage overlay it could not import.
std::string unusable_maps_text(const UnusableMaps& maps) {
    if (maps.count <= 0) return "";
    std::string names;
    for (size_t i = 0; i < maps.names.size(); i++) names += (i ? ", " : "") + maps.names[i];
    // With a count of 5 and three names this is 2, and the list reads "A, B, C and 2 more".
    const int64_t more = maps.count - static_cast<int64_t>(maps.names.size());
    if (more > 0) names += (names.empty() ? "" : " and ") + std::to_string(more) + " more";
    const std::string example = maps.names.empty() ? "WSTAGnnn" : maps.names[0];
    return maps_count_text(maps.count) + ": the game could not import their stage overlays (" + names +
           ") from this disc, which may be damaged or incomplete. You can play, but entering one of these maps "
           "stops the game with a fatal error that names it and what failed (\"game data: " + example +
           " is unusable: ...\"). To mend it, dump the disc again and choose the new image with \"Choose a "
           "file...\" below.";
}

DiscCheck::DiscCheck(std::vector<DiscRevision> revisions, std::string game)
    : revisions_(std::move(revisions)), game_(std::move(game)) {}

// The worker holds a pointer to this object, so it must have ended before the members go.
DiscCheck::~DiscCheck() { join(); }

// The cancel flag goes up before the wait, so the worker stops after the block it is reading or at
// its next look at the child. The flag stays set until start() clears it.
void DiscCheck::join() {
    cancel_ = true;
    if (thread_ != nullptr) SDL_WaitThread(thread_, nullptr);
    thread_ = nullptr;
}

// The old worker is joined before anything is reset, because run() reads path_ without a lock and
// would otherwise publish its result into the new check.
void DiscCheck::start(const std::string& path) {
    join();
    path_ = path;
    cancel_ = false;
    done_ = false;
    bytes_done_ = 0;
    // A total of 1 with nothing done makes progress() 0 until the worker knows the size.
    bytes_total_ = 1;
    identifying_ = false;
    {
        // Results of the previous disc are cleared, so the getters return nothing of it while the
        // new check runs.
        std::lock_guard<std::mutex> lock(mutex_);
        sha1_.clear();
        message_.clear();
        passed_ = false;
        by_data_ = false;
        unusable_maps_ = UnusableMaps{};
        stamp_ = FileStamp{};
    }
    state_ = DISC_CHECK_RUNNING;
    thread_ = SDL_CreateThread(thread_main, "disc-check", this);
    // Without a thread the check has failed at once. done_ stays false, so state() returns this
    // failure without waiting for a worker, and starts_ does not count the attempt.
    if (thread_ == nullptr) {
        std::lock_guard<std::mutex> lock(mutex_);
        message_ = std::string("cannot start the check: ") + SDL_GetError();
        state_ = DISC_CHECK_FAILED;
        return;
    }
    starts_++;
}

int DiscCheck::thread_main(void* self) {
    static_cast<DiscCheck*>(self)->run();
    return 0;
}

// Runs "game --disc path --print-game-data" on the worker; true when it exits 0, with the maps
// its report says it cannot use, else the reason in why. A cancel kills the child within a poll.
bool DiscCheck::identify_by_data(const std::string& path, std::string& why, UnusableMaps& maps) {
    // Not an error of the disc: without a game program the question cannot be put, and the reason
    // says so.
    if (game_.empty()) {
        why = "no game program to identify it by its data";
        return false;
    }
    ChildRun child;
    std::string error;
    if (!child.start({game_, "--disc", path, "--print-game-data"}, false, identify_limit_ms_, kReportLimit, error)) {
        why = "cannot start " + game_ + ": " + error;
        return false;
    }
    identifying_ = true;
    while (child.poll()) {
        if (cancel_) {
            child.stop();
            break;
        }
        SDL_Delay(kIdentifyPollMs);
    }
    identifying_ = false;
    // A cancel leaves why empty; run() checks the flag too and writes no message for it.
    if (cancel_) return false;
    // Tested before the exit status, which for a child that ran out of time says nothing about the
    // disc. A limit of 120000 ms reads "120 s".
    if (child.timed_out()) {
        why = game_ + " --print-game-data did not end within " + std::to_string(identify_limit_ms_ / 1000) + " s";
        return false;
    }
    if (child.status() == 0) {
        maps = unusable_maps_in_report(child.output());
        return true;
    }
    // A non-zero exit has two readings: a report that names a failed item speaks about the disc,
    // and one that names none leaves only how the program itself ended.
    const std::string missing = first_failed_item(child.output());
    if (missing.empty()) {
        why = game_ + " --print-game-data " + game_exit_text(child.status());
        return false;
    }
    // The game found no data of its own there: what that means for the user, and what it missed
    // on the page too, since a desktop launcher's log is seen by nobody.
    launcher_log("disc check: " + path + ": " + game_ + " --print-game-data: " + missing);
    why = "this is another disc, or the image is damaged (what the game did not find: " + missing + ")";
    return false;
}

// Works on locals and touches the shared results only at the end, so no half-finished result can
// be seen. Each step runs only if the one before left no message.
void DiscCheck::run() {
    std::string bin, message, sha1;
    bool passed = false, by_data = false;
    UnusableMaps maps;
    FileStamp stamp;
    if (cue_bin_path(path_, bin, message)) {
        // Stamped before the file is opened, so that any change from here on shows in the
        // comparison after the check.
        stamp = file_stamp(bin);
        SDL_IOStream* io = SDL_IOFromFile(bin.c_str(), "rb");
        if (io == nullptr) {
            message = "cannot open " + bin + ": " + SDL_GetError();
        } else {
            Sint64 size = SDL_GetIOSize(io);
            // A failed size query is negative and an empty file is 0; both become 1, so progress()
            // has a usable divisor.
            bytes_total_ = size < 1 ? 1 : static_cast<uint64_t>(size);
            // Four megabytes are too much to put on a thread's stack.
            std::unique_ptr<uint8_t[]> buffer(new uint8_t[kDiscReadSize]);
            sha1_ctx ctx;
            sha1_init(&ctx);
            while (!cancel_) {
                // Any non-zero count is hashed, even a short one. Zero means either the end or an
                // error, and only the stream's status tells which.
                size_t n = SDL_ReadIO(io, buffer.get(), kDiscReadSize);
                if (n == 0) {
                    if (SDL_GetIOStatus(io) != SDL_IO_STATUS_EOF) message = "reading " + bin + ": " + SDL_GetError();
                    break;
                }
                sha1_update(&ctx, buffer.get(), n);
                bytes_done_ += n;
                if (read_observer_) read_observer_();
            }
            SDL_CloseIO(io);
            // A digest of part of the file would be meaningless, so after a cancel or a read error
            // sha1 stays empty; the test before publishing relies on that.
            if (!cancel_ && message.empty()) {
                uint8_t digest[20];
                // Twenty bytes make 40 hex digits, and one more for the terminator.
                char hex[41];
                sha1_final(&ctx, digest);
                sha1_hex(digest, hex);
                sha1 = hex;
                passed = disc_revision_for_sha1(revisions_, sha1) != nullptr;
                // A build without the digest asks the game program whether the disc holds the
                // game's data.
                const DiscRevision* undigested = nullptr;
                for (const DiscRevision& row : revisions_)
                    if (row.sha1.empty()) undigested = &row;
                std::string why;
                if (!passed && undigested != nullptr) {
                    // The game gets the path the player chose, .cue included, and not the image
                    // resolved from it. A digest match has already passed, so by_data marks only
                    // discs accepted this way.
                    passed = by_data = identify_by_data(path_, why, maps);
                    if (!passed && !cancel_) message = bin + " is not " + undigested->name + ": " + why;
                }
                // Reached only when every revision has a digest, so the list of expected ones has
                // no gaps; two rows read "X or Y".
                if (!passed && undigested == nullptr) {
                    std::string expected;
                    for (const DiscRevision& row : revisions_)
                        expected += (expected.empty() ? "" : " or ") + row.sha1;
                    message = bin + " is not " + (revisions_.empty() ? std::string("?") : revisions_[0].name) +
                              ": its SHA-1 is " + sha1 + ", expected " + expected +
                              " (a Redump dump, as one .bin with its .cue)";
                }
                // What passed is the file as it was read: one changed meanwhile is not proven.
                if (passed && file_stamp(bin) != stamp) {
                    passed = by_data = false;
                    message = bin + " changed while it was checked: check it again";
                }
            }
        }
    }
    // Drops the outcome of a cancelled check or one that never got a digest. A disc that was
    // hashed and refused keeps its SHA-1 beside the message.
    if (cancel_ || (!message.empty() && sha1.empty())) {
        passed = false;
        sha1.clear();
    }
    // All results change under one lock and done_ is set last, so whoever sees done_ finds them
    // complete.
    std::lock_guard<std::mutex> lock(mutex_);
    sha1_ = sha1;
    message_ = message;
    passed_ = passed;
    by_data_ = by_data;
    unusable_maps_ = by_data ? maps : UnusableMaps{};
    stamp_ = stamp;
    done_ = true;
}

// More than a getter: the first call after the worker is done joins it and settles the state, so
// it belongs to the thread that owns the check. Later calls return the settled value.
DiscCheckState DiscCheck::state() {
    if (state_ == DISC_CHECK_RUNNING && done_) {
        SDL_WaitThread(thread_, nullptr);
        thread_ = nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        // A cancel wins over the result, even if the worker had finished with a pass before it
        // noticed.
        state_ = cancel_ ? DISC_CHECK_CANCELLED : passed_ ? DISC_CHECK_PASSED : DISC_CHECK_FAILED;
    }
    return state_;
}

// 8 MiB of 32 MiB gives 0.25. It keeps its last value while the game program examines the disc, as
// no bytes are counted then.
float DiscCheck::progress() const {
    uint64_t total = bytes_total_;
    return total == 0 ? 0.0f : static_cast<float>(static_cast<double>(bytes_done_) / static_cast<double>(total));
}

// This getter and the ones below return copies made under the lock, because the worker may be
// replacing the values. Until a check has published, the text is empty.
std::string DiscCheck::sha1() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sha1_;
}

std::string DiscCheck::message() {
    std::lock_guard<std::mutex> lock(mutex_);
    return message_;
}

// True only for a disc that passed without a matching digest, on the game program's word.
bool DiscCheck::identified_by_data() {
    std::lock_guard<std::mutex> lock(mutex_);
    return by_data_;
}

// Filled only when the disc was identified by its data: a digest match does not run the game, so
// there is no report to read.
UnusableMaps DiscCheck::unusable_maps() {
    std::lock_guard<std::mutex> lock(mutex_);
    return unusable_maps_;
}

// The image's stamp from before it was read; comparing it with a fresh file_stamp tells whether
// the result still describes the file.
FileStamp DiscCheck::bin_stamp() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stamp_;
}

}  // namespace kestrune
