// The launcher's proof of the user's disc: the known revision, the .cue reader, and the check
// that hashes the BIN on a worker thread with progress and cancel. Not the Disc page.
#pragma once
#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_thread.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "settings/settings.h"

namespace kestrune {

struct DiscRevision {
    std::string name;
    std::string product_code;
    std::string sha1;  // 40 lower-case hex digits; empty: the build knows no digest
    std::string cue_name;
    std::string region;
    uint64_t size = 0;
};

// The one accepted revision, from the record the game program checks against.
const std::vector<DiscRevision>& known_disc_revisions();

// The row whose non-empty sha1 equals the text exactly, or nullptr.
const DiscRevision* disc_revision_for_sha1(const std::vector<DiscRevision>& revisions, const std::string& sha1);
bool disc_revision_matches(const std::vector<DiscRevision>& revisions, const std::string& sha1, uint64_t size);

// SDL's size of a regular file, else -1.
int64_t regular_file_size(const std::string& path);

// A file's size and modification time (SDL's nanoseconds): what tells that a checked disc
// image is still the file that was checked, without reading it. Size -1: not a regular file.
struct FileStamp {
    int64_t size = -1;
    int64_t modified = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp file_stamp(const std::string& path);

// How long the game program may take to identify a disc by its data.
constexpr Uint64 kIdentifyLimitMs = 60000;

// The BIN a .cue's first FILE line names (relative to the .cue's folder), or the path itself
// when it does not end in ".cue". False with the reason in error.
bool cue_bin_path(const std::string& path, std::string& bin, std::string& error);
// Why the disc image at path cannot be found, in the user's words: the .cue sheet's own
// problem, or the BIN it names (or the path itself) missing; "" when the BIN is a file.
std::string disc_missing_reason(const std::string& path);

// The maps a --print-game-data report lists as unusable (its "stage_overlays"): how many, and
// the first kUnusableMapsNamed names. None when the report lists none or does not parse.
constexpr size_t kUnusableMapsNamed = 3;
UnusableMaps unusable_maps_in_report(const std::string& report);

// What the pages show of the stored disc.
enum DiscState : int32_t {
    DISC_NONE = 0,  // no disc path in the settings
    DISC_NOT_FOUND = 1,
    DISC_NOT_CHECKED = 2,
    DISC_CHECKING = 3,
    DISC_VERIFIED = 4,  // the game can be played; maps it cannot use are said with it
    DISC_REFUSED = 5,   // its last check failed, and its BIN is still the file that was checked
};
// The state in a few words: a verified disc is "checked" only when the game can use every map.
std::string disc_status_text(int32_t state, const std::string& revision_name, const UnusableMaps& maps);
// What the maps that cannot be used mean for the player (the Disc page's note); "" for none.
std::string unusable_maps_text(const UnusableMaps& maps);

enum DiscCheckState : int32_t {
    DISC_CHECK_IDLE = 0,
    DISC_CHECK_RUNNING = 1,
    DISC_CHECK_PASSED = 2,
    DISC_CHECK_FAILED = 3,
    DISC_CHECK_CANCELLED = 4,
};

// One background check at a time; start and destruction stop and join the previous worker.
class DiscCheck {
  public:
    // revisions: what the BIN must be. game: the game program that identifies a disc by its
    // data ("quilmo --disc PATH --print-game-data") when a revision has no digest; it runs as a
    // child that a cancel, the time limit or this object's end kills at once.
    DiscCheck(std::vector<DiscRevision> revisions, std::string game);
    ~DiscCheck();
    DiscCheck(const DiscCheck&) = delete;
    DiscCheck& operator=(const DiscCheck&) = delete;

    void start(const std::string& path);
    // Collects a finished worker's result; call on the UI thread.
    DiscCheckState state();
    // The state as last collected, without collecting.
    DiscCheckState state_field() const { return state_; }
    void cancel() { cancel_ = true; }
    float progress() const;
    const std::string& path() const { return path_; }
    std::string sha1();
    std::string message();
    bool identified_by_data();
    // The maps the game program found it cannot use on a disc it identified.
    UnusableMaps unusable_maps();
    // The BIN's size and time when it was checked (read before hashing, unchanged after).
    FileStamp bin_stamp();
    // The game program is identifying the disc now (after the hashing).
    bool identifying() const { return identifying_; }
    // Worker threads started so far.
    int starts() const { return starts_; }
    const std::vector<DiscRevision>& revisions() const { return revisions_; }
    void set_game(const std::string& game) { game_ = game; }
    // Called on the worker after each read is counted; set before a start (tests watch the
    // progress and cancel at a known point with it).
    void set_read_observer(std::function<void()> observer) { read_observer_ = std::move(observer); }
    // The identification's time limit; set before a start.
    void set_identify_limit_ms(Uint64 limit) { identify_limit_ms_ = limit; }

  private:
    static int thread_main(void* self);
    void run();
    void join();
    bool identify_by_data(const std::string& path, std::string& why, UnusableMaps& maps);

    std::vector<DiscRevision> revisions_;
    std::string game_;
    std::function<void()> read_observer_;
    Uint64 identify_limit_ms_ = kIdentifyLimitMs;
    SDL_Thread* thread_ = nullptr;
    DiscCheckState state_ = DISC_CHECK_IDLE;
    std::string path_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> done_{false};
    std::atomic<uint64_t> bytes_done_{0};
    std::atomic<uint64_t> bytes_total_{1};
    std::atomic<bool> identifying_{false};
    int starts_ = 0;
    std::mutex mutex_;
    std::string sha1_;
    std::string message_;
    bool passed_ = false;
    bool by_data_ = false;
    UnusableMaps unusable_maps_;
    FileStamp stamp_;
};

}  // namespace kestrune
