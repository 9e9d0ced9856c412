// Helpers for tests that run the programs: a child process with its environment, its
// output and how it ended; and scratch directories.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct program_run {
    int exit_status = -1; // the status when it exited, else -1
    int signal = 0;       // the signal that ended it, else 0
    std::string out;      // standard output
    std::string err;      // standard error
    bool hung = false;    // still running at its deadline, and killed then
};

// Runs program with args in the test's environment, with the env entries "NAME=VALUE" added
// (replacing the test's own variables of those names), in a scratch folder of its own.
program_run run_program(const std::string& program, const std::vector<std::string>& args,
                        const std::vector<std::string>& env = {});
// run_program for a run that may hang: killed (SIGKILL, hung set) when it has not ended by
// itself within seconds.
program_run run_program_within(double seconds, const std::string& program, const std::vector<std::string>& args,
                               const std::vector<std::string>& env = {});
// Runs program once for each list of arguments, as run_program does, at most at_once of them at
// the same time; the runs in the order of their arguments.
std::vector<program_run> run_programs(const std::string& program, const std::vector<std::vector<std::string>>& runs,
                                      const std::vector<std::string>& env, size_t at_once);

// Sets a variable (value nullptr: removes it) in this process's environment and in SDL's copy
// of it, which SDL_getenv reads and SDL's child processes inherit, and puts the earlier values
// back when the scope ends: programs and tests that come later see the environment as it was.
class scoped_env {
public:
    scoped_env(const char* name, const char* value);
    scoped_env(const char* name, const std::string& value) : scoped_env(name, value.c_str()) {}
    ~scoped_env();
    scoped_env(const scoped_env&) = delete;
    scoped_env& operator=(const scoped_env&) = delete;

    // A new value for the rest of the scope; the earlier values still come back at its end.
    void set(const char* value);
    void set(const std::string& value) { set(value.c_str()); }

private:
    std::string name_;
    std::optional<std::string> old_, old_sdl_;
};

// The folder that crash reports of this test run go to (fatal errors in death tests write
// one); tests that point reports elsewhere put this back when they end.
const std::string& test_crash_dir();

// A new empty directory under the system's temporary folder. It is removed with what it
// holds when the test that made it ends (unless QLM_TEST_KEEP=1 keeps every folder of the run,
// in quilmo-test-kept there).
std::string make_scratch_dir();

// A P6 picture as the program's screenshots write it ("P6\nW H\n255\n" and the bytes).
struct ppm_picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // The pixel at (x, y): {r, g, b}.
    std::vector<int> at(int x, int y) const;
};
// The picture in the file; width 0 when the file is not one.
ppm_picture read_ppm(const std::string& path);

// The death-test style ("fast": forked children; "threadsafe": the program run anew) for the
// length of a scope; the style before it afterwards.
class scoped_death_test_style {
public:
    explicit scoped_death_test_style(const char* style);
    ~scoped_death_test_style();

private:
    std::string before_;
};

// SDL's offscreen video driver with the software renderer and no framebuffer acceleration for
// one scope (the offscreen driver would load Mesa's EGL otherwise, which leaks at exit). The
// hints go back to SDL's defaults when it ends, so that later tests choose their own drivers.
class scoped_offscreen_video {
public:
    scoped_offscreen_video();
    ~scoped_offscreen_video();
    scoped_offscreen_video(const scoped_offscreen_video&) = delete;
    scoped_offscreen_video& operator=(const scoped_offscreen_video&) = delete;
};

// For a child forked from a test that ends through the program's exit: no leak check at its
// end. The check would scan the whole test process's heap once more for each such child, and
// the test process's own check at its end covers the same allocations.
void skip_leak_check_at_exit();

// The bytes of the file at path; none when it cannot be read.
std::vector<uint8_t> read_file_bytes(const std::string& path);

// The SHA-1 of bytes in lower-case hex.
std::string sha1_text(const void* data, size_t size);

// The temporary name a durable file of this process is written under before it replaces path.
std::string temp_of(const std::string& path);

// Runs body in a child process with a mount namespace of its own (and a user namespace when
// the test does not run as root), in which an empty tmpfs of size bytes lies at dir: a disk
// that fills, and that remount_tmpfs makes read-only for root too. The child's failed
// expectations fail the test, as does a child that cannot make the mount.
void in_own_tmpfs(const std::string& dir, size_t size, const std::function<void()>& body);
// Whether in_own_tmpfs can mount here (not in a chroot whose '/' is no mount point, nor for a
// user without mount rights); why not, in words, when it cannot. Tried once a run.
bool own_tmpfs_possible(std::string* why);
// For a test that adds a real file system's answers to those of a stand-in disk that its
// neighbour checks everywhere: skipped, saying why, where no tmpfs of its own can be mounted.
#define SKIP_WITHOUT_OWN_TMPFS()                                                                          \
    do {                                                                                                  \
        std::string no_tmpfs_why;                                                                         \
        if (!own_tmpfs_possible(&no_tmpfs_why))                                                           \
            GTEST_SKIP() << "no tmpfs of its own can be mounted here (" << no_tmpfs_why                   \
                         << "): the same refusals are checked on a stand-in disk in the test beside this"; \
    } while (0)
// Remounts the tmpfs at dir read-only or writable again; false when it cannot (errno set).
bool remount_tmpfs(const std::string& dir, bool read_only);

// The lock of a folder, held as a running game holds it while it creates a missing card there,
// until release() or the end of the scope: a game whose missing card lies in that folder waits
// for it.
class held_folder_lock {
public:
    explicit held_folder_lock(const std::string& dir);
    ~held_folder_lock() { release(); }
    held_folder_lock(const held_folder_lock&) = delete;
    held_folder_lock& operator=(const held_folder_lock&) = delete;

    // Whether the lock was taken; why not, in words, when it was not.
    bool held() const { return fd_ >= 0; }
    const std::string& why_not() const { return why_not_; }
    void release();

private:
    int fd_ = -1;
    std::string why_not_;
};
// The line a game shows while it waits for the lock of dir, held by another program, to create
// its missing memory card 1 at card there.
std::string card_folder_waiting_line(const std::string& card, const std::string& dir);

// Writes text at path as another program saving the file does it: from a process of its own,
// whole (beside it, then renamed over it). False when that failed.
bool write_from_another_process(const std::string& path, const std::string& text);

// The names in a folder that do not begin with a dot, sorted; none when it cannot be read.
std::vector<std::string> names_in_folder(const std::string& dir);

// Lines of text that contain needle.
int count_lines_containing(const std::string& text, const std::string& needle);
// Whether text holds line as a whole line of its own.
bool has_line(const std::string& text, const std::string& line);
// The file at path as text; "" when it cannot be read.
std::string read_text(const std::string& path);
// The lines of the process's log ring that hold the text.
int32_t log_lines_with(const char* text);

// A JSON list of n copies of one text: ["name", "name", ...].
std::string json_list_of(const std::string& name, int n);
