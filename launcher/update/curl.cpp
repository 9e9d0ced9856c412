// Web requests through the curl program: its argument lists, one run with both output pipes
// drained together, and the jobs on the "curl" worker thread.
#include "launcher/update/curl.h"

#include "runtime/core/build_info.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace kestrune {

namespace {

// curl prints this after everything else on stdout ("\n" is its write-out escape), so the
// status is the number after the last marker and the body everything before it.
constexpr const char* kWriteOut = "\\n@kestrune-http-code %{http_code}\\n";
constexpr std::string_view kMarker = "\n@kestrune-http-code ";
// Room after the largest answer for the marker and the status.
constexpr size_t kMarkerRoom = 64;
// curl writes a line or two on stderr; anything beyond this is read and dropped.
constexpr size_t kStderrKept = 64 << 10;
// Between reads of two empty pipes the worker sleeps 1 ms, doubling up to this.
constexpr Uint32 kLongestWaitMs = 16;

std::string not_https(const std::string& url) { return "not an https address: " + url; }

// Both argument lists begin so: "-fsSL" first (a fake curl recognises a call by it), then
// https alone, for the request and for every redirect.
std::vector<std::string> https_only_args() {
    return {"-fsSL", "--proto", "=https", "--proto-redir", "=https"};
}

// One output pipe of the child, read without blocking.
struct Pipe {
    SDL_IOStream* io = nullptr;
    size_t kept = 0;     // at most this many bytes of text are kept
    std::string text;
    size_t total = 0;    // bytes read, kept or not
    bool open = false;
};

Pipe open_pipe(SDL_Process* process, const char* property, size_t kept) {
    Pipe pipe;
    pipe.io = static_cast<SDL_IOStream*>(
        SDL_GetPointerProperty(SDL_GetProcessProperties(process), property, nullptr));
    pipe.kept = kept;
    pipe.open = pipe.io != nullptr;
    return pipe;
}

// Reads what the pipe holds now; answers whether anything came. Bytes beyond `kept` are read
// and dropped, so that the child never blocks on a full pipe.
bool drain(Pipe& pipe) {
    char buffer[16384];
    bool moved = false;
    while (pipe.open) {
        const size_t n = SDL_ReadIO(pipe.io, buffer, sizeof buffer);
        if (n == 0) {
            // The end or an error closes the pipe; "not ready" only means nothing yet.
            if (SDL_GetIOStatus(pipe.io) != SDL_IO_STATUS_NOT_READY) pipe.open = false;
            break;
        }
        moved = true;
        pipe.total += n;
        if (pipe.text.size() < pipe.kept) pipe.text.append(buffer, std::min(n, pipe.kept - pipe.text.size()));
    }
    return moved;
}

// The first stderr line that begins "curl: (", without its trailing carriage returns and
// blanks; empty when there is none.
std::string find_curl_line(const std::string& err) {
    size_t start = 0;
    while (start < err.size()) {
        size_t end = err.find('\n', start);
        if (end == std::string::npos) end = err.size();
        std::string line = err.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.rfind("curl: (", 0) == 0) return line;
        start = end + 1;
    }
    return "";
}

CurlResult failure(CurlOutcome kind, std::string error) {
    CurlResult result;
    result.kind = kind;
    result.error = std::move(error);
    return result;
}

}  // namespace

bool is_https_url(const std::string& url) { return url.rfind("https://", 0) == 0; }

std::string curl_program() {
    const char* fake = SDL_getenv("QLM_LAUNCHER_FAKE_CURL");
    return fake && *fake ? fake : "curl";
}

std::string http_user_agent() { return std::string("quilmo-launcher/") + port_version; }

std::vector<std::string> curl_get_args(const std::string& url, const std::vector<std::string>& headers) {
    std::vector<std::string> args = https_only_args();
    args.insert(args.end(), {"--max-time", "10", "--max-filesize", std::to_string(kCurlAnswerLimit),
                             "-A", http_user_agent()});
    for (const std::string& header : headers) args.insert(args.end(), {"-H", header});
    args.push_back(url);
    return args;
}

CurlResult run_curl(const std::vector<std::string>& args, std::mutex* lock, SDL_Process** slot,
                    const std::atomic<bool>* cancel) {
    const std::string program = curl_program();
    std::vector<const char*> argv{program.c_str()};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.insert(argv.end(), {"-w", kWriteOut, nullptr});

    SDL_PropertiesID props = SDL_CreateProperties();
    SDL_SetPointerProperty(props, SDL_PROP_PROCESS_CREATE_ARGS_POINTER, argv.data());
    SDL_SetNumberProperty(props, SDL_PROP_PROCESS_CREATE_STDIN_NUMBER, SDL_PROCESS_STDIO_NULL);
    SDL_SetNumberProperty(props, SDL_PROP_PROCESS_CREATE_STDOUT_NUMBER, SDL_PROCESS_STDIO_APP);
    SDL_SetNumberProperty(props, SDL_PROP_PROCESS_CREATE_STDERR_NUMBER, SDL_PROCESS_STDIO_APP);

    // Under the lock a cancel either comes first and no child starts, or finds the child in
    // the slot and kills it.
    std::unique_lock<std::mutex> held;
    if (lock) held = std::unique_lock<std::mutex>(*lock);
    if (cancel && cancel->load()) {
        SDL_DestroyProperties(props);
        return failure(CurlOutcome::cancelled, "cancelled");
    }
    SDL_Process* process = SDL_CreateProcessWithProperties(props);
    const std::string start_error = process ? "" : SDL_GetError();
    if (slot) *slot = process;
    if (held) held.unlock();
    SDL_DestroyProperties(props);
    if (!process) return failure(CurlOutcome::not_run, program + " could not be run (" + start_error + ")");

    // Both pipes are drained together, so that a chatty stderr cannot stall curl.
    Pipe out = open_pipe(process, SDL_PROP_PROCESS_STDOUT_POINTER, kCurlAnswerLimit + kMarkerRoom);
    Pipe err = open_pipe(process, SDL_PROP_PROCESS_STDERR_POINTER, kStderrKept);
    bool too_large = false;
    Uint32 wait_ms = 1;
    while (out.open || err.open) {
        bool moved = drain(out);
        moved = drain(err) || moved;
        if (!too_large && out.total > out.kept) {
            too_large = true;
            SDL_KillProcess(process, true);
        }
        if (moved) {
            wait_ms = 1;
        } else {
            SDL_Delay(wait_ms);
            wait_ms = std::min(wait_ms * 2, kLongestWaitMs);
        }
    }
    int exit_code = -1;
    SDL_WaitProcess(process, true, &exit_code);
    if (lock) lock->lock();
    if (slot) *slot = nullptr;
    if (lock) lock->unlock();
    SDL_DestroyProcess(process);

    if (cancel && cancel->load()) return failure(CurlOutcome::cancelled, "cancelled");
    const std::string curl_line = find_curl_line(err.text);
    std::string& text = out.text;
    const size_t marker = too_large ? std::string::npos : text.rfind(kMarker);
    CurlResult result;
    if (marker != std::string::npos) {
        const long status = std::strtol(text.c_str() + marker + kMarker.size(), nullptr, 10);
        result.http_status = static_cast<int32_t>(std::clamp<long>(status, INT32_MIN, INT32_MAX));
        text.resize(marker);
    }
    if (too_large || text.size() > static_cast<size_t>(kCurlAnswerLimit)) {
        result.error = "the answer is larger than 8 MiB";
    } else if (marker != std::string::npos) {
        if (!curl_line.empty()) {
            result.error = curl_line;
        } else if (result.http_status >= 200 && result.http_status <= 299) {
            result.kind = CurlOutcome::ok;
            result.body = std::move(text);
        } else {
            result.error = "the server answered HTTP " + std::to_string(result.http_status);
        }
    } else if (exit_code == 127 && curl_line.empty()) {
        return failure(CurlOutcome::not_run, program + " could not be run (status 127)");
    } else if (!curl_line.empty()) {
        result.error = curl_line;
    } else {
        std::string said = err.text;
        while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
        result.error = program + " gave no answer" + (said.empty() ? "" : ": " + said);
    }
    return result;
}

CurlResult curl_get(const std::string& url, const std::vector<std::string>& headers) {
    if (!is_https_url(url)) return failure(CurlOutcome::failed, not_https(url));
    return run_curl(curl_get_args(url, headers));
}

CurlJob::~CurlJob() { stop(); }

void CurlJob::start(std::vector<std::string> args) {
    stop();
    args_ = std::move(args);
    cancel_.store(false);
    done_.store(false);
    result = CurlResult{};
    run_state_ = 1;
    thread_ = SDL_CreateThread(thread_main, "curl", this);
    if (!thread_) {
        result.error = std::string("cannot start a thread: ") + SDL_GetError();
        run_state_ = 2;
    }
}

void CurlJob::start_get(const std::string& url, const std::vector<std::string>& headers) {
    if (!is_https_url(url)) return finish_unrun(not_https(url));
    start(curl_get_args(url, headers));
}

void CurlJob::finish_unrun(const std::string& error) {
    stop();
    args_.clear();
    result = failure(CurlOutcome::failed, error);
    run_state_ = 2;
}

int SDLCALL CurlJob::thread_main(void* data) {
    auto* job = static_cast<CurlJob*>(data);
    job->result = run_curl(job->args_, &job->lock_, &job->process_, &job->cancel_);
    job->done_.store(true);
    return 0;
}

int CurlJob::state() {
    if (run_state_ != 1 || !done_.load()) return run_state_;
    SDL_WaitThread(thread_, nullptr);
    thread_ = nullptr;
    run_state_ = 2;
    return run_state_;
}

void CurlJob::cancel() {
    std::lock_guard<std::mutex> held(lock_);
    cancel_.store(true);
    if (process_) SDL_KillProcess(process_, true);
}

void CurlJob::stop() {
    cancel();
    if (thread_) {
        SDL_WaitThread(thread_, nullptr);
        thread_ = nullptr;
    }
    if (run_state_ == 1) run_state_ = 2;
}

CurlDownload::~CurlDownload() { abandon(); }

void CurlDownload::abandon() {
    if (run_state_ != 1) return;
    stop();
    if (overgrown_ || result.kind != CurlOutcome::ok || bytes_so_far() != expected_size_) remove_file();
}

int64_t CurlDownload::growth_limit() const {
    return expected_size_ > INT64_MAX - kCurlDownloadSlack ? INT64_MAX : expected_size_ + kCurlDownloadSlack;
}

void CurlDownload::start(const std::string& url, const std::string& path, int64_t expected_size) {
    abandon();
    path_ = path;
    expected_size_ = std::max<int64_t>(expected_size, 0);
    overgrown_ = false;
    remove_file();
    if (!is_https_url(url)) return finish_unrun(not_https(url));
    // Without a size curl would take a stream of any length.
    if (expected_size_ == 0) return finish_unrun("the download has no expected size");
    std::vector<std::string> args = https_only_args();
    args.insert(args.end(), {"--connect-timeout", "10", "--speed-limit", "1024", "--speed-time", "30",
                             "-A", http_user_agent(), "--max-filesize", std::to_string(growth_limit()),
                             "-o", path, url});
    CurlJob::start(std::move(args));
}

int CurlDownload::poll() {
    if (run_state_ != 1) return run_state_;
    if (state() == 1) {
        if (!overgrown_ && bytes_so_far() > growth_limit()) {
            overgrown_ = true;
            cancel();
        }
        return 1;
    }
    const int64_t size = bytes_so_far();
    if (overgrown_) {
        result = failure(CurlOutcome::failed, "the download grew past " + std::to_string(growth_limit()) + " bytes");
        remove_file();
    } else if (result.kind != CurlOutcome::ok) {
        remove_file();
    } else if (size != expected_size_) {
        const int32_t status = result.http_status;
        result = failure(CurlOutcome::failed, "the download has " + std::to_string(size) + " bytes, not " +
                                                  std::to_string(expected_size_));
        result.http_status = status;
        remove_file();
    }
    return 2;
}

float CurlDownload::progress() const {
    if (expected_size_ <= 0) return 0;
    return static_cast<float>(std::clamp(static_cast<double>(bytes_so_far()) / static_cast<double>(expected_size_), 0.0, 1.0));
}

int64_t CurlDownload::bytes_so_far() const {
    SDL_PathInfo info;
    if (path_.empty() || !SDL_GetPathInfo(path_.c_str(), &info) || info.type != SDL_PATHTYPE_FILE) return 0;
    return static_cast<int64_t>(info.size);
}

void CurlDownload::remove_file() const {
    if (!path_.empty()) SDL_RemovePath(path_.c_str());
}

}  // namespace kestrune
