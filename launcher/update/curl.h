// Web requests through the curl program run as a child process: a blocking GET, and jobs on a
// worker thread that the page loop polls and can cancel, one of them a download into a file.
// Only https is spoken and every answer is bounded; this is not an HTTP client of its own.
#pragma once
#include <SDL3/SDL.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace kestrune {

enum class CurlOutcome : int32_t {
    ok = 0,         // the server answered with a status from 200 to 299
    not_run = 1,    // the curl program could not be run
    failed = 2,     // any other failure; also the kind of a result that is not final yet
    cancelled = 3,
};

struct CurlResult {
    CurlOutcome kind = CurlOutcome::failed;
    int32_t http_status = 0;  // as curl reported it; 0 when none was read
    std::string body;         // only when kind is ok
    std::string error;        // the one error text; empty when kind is ok
};

// A GET answer may hold at most this many bytes; a download may grow this far past its size.
inline constexpr int64_t kCurlAnswerLimit = 8 << 20;
inline constexpr int64_t kCurlDownloadSlack = 1 << 20;

// Whether the text begins "https://" (case-sensitive): the one scheme requests may use.
bool is_https_url(const std::string& url);
// $QLM_LAUNCHER_FAKE_CURL when set and not empty, else "curl" (found on PATH).
std::string curl_program();
// "quilmo-launcher/" and the build's version.
std::string http_user_agent();
// headers are whole lines ("Name: value"), sent in this order.
std::vector<std::string> curl_get_args(const std::string& url, const std::vector<std::string>& headers);

// Runs curl once with args (the program name and the write-out pair are added here) and
// waits for it. A job passes its lock, process slot and cancel flag, so that a cancel
// either keeps the child from starting or kills it.
CurlResult run_curl(const std::vector<std::string>& args, std::mutex* lock = nullptr,
                    SDL_Process** process = nullptr, const std::atomic<bool>* cancel = nullptr);
// A blocking GET that cannot be cancelled; a URL that is not https is refused unrun.
CurlResult curl_get(const std::string& url, const std::vector<std::string>& headers);

// One curl run at a time on a worker thread named "curl". The owning thread starts it and
// polls state() until it answers 2; only then is result final.
class CurlJob {
public:
    CurlJob() = default;
    CurlJob(const CurlJob&) = delete;
    CurlJob& operator=(const CurlJob&) = delete;
    ~CurlJob();

    // Stops a previous run, then starts a GET; a URL that is not https ends it at once.
    void start_get(const std::string& url, const std::vector<std::string>& headers);
    // 0 idle, 1 running, 2 done; joins the worker once it has ended.
    int state();
    // Asks the run to stop and kills its child; returns at once (keep polling).
    void cancel();
    // cancel, then waits for the worker.
    void stop();

    CurlResult result;

protected:
    void start(std::vector<std::string> args);
    // Ends a run that never started a child: stop, then this result at state 2.
    void finish_unrun(const std::string& error);

    int run_state_ = 0;  // read and written by the owning thread only

private:
    static int SDLCALL thread_main(void* job);

    SDL_Thread* thread_ = nullptr;
    std::vector<std::string> args_;
    std::atomic<bool> done_{false};  // set by the worker as its last step
    std::atomic<bool> cancel_{false};
    std::mutex lock_;               // guards process_ and the decision to start the child
    SDL_Process* process_ = nullptr;
};

// A job whose curl writes the answer into a file that must end with the expected size. A
// download that does not end ok and whole leaves no file behind.
class CurlDownload : public CurlJob {
public:
    CurlDownload() = default;
    ~CurlDownload();

    // Stops a running download as destruction does, then removes the file at path, so that
    // nothing of an earlier file counts as progress. An expected size of 0 or less, or a URL
    // that is not https, is refused unrun.
    void start(const std::string& url, const std::string& path, int64_t expected_size);
    // As state(), and judges the finished file once; while it runs, a file grown past the
    // expected size and the slack is cancelled (curl does not stop a stream of unknown
    // length at --max-filesize).
    int poll();
    // The file's size over the expected size, from 0 to 1.
    float progress() const;
    // The file's size now; 0 while there is none.
    int64_t bytes_so_far() const;

private:
    // Stops a run that was not polled to its end and removes its file unless it ended whole.
    void abandon();
    // The size past which the file is too large: the expected size and the slack.
    int64_t growth_limit() const;
    void remove_file() const;

    std::string path_;
    int64_t expected_size_ = 0;
    bool overgrown_ = false;
};

}  // namespace kestrune
