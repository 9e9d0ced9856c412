// Crash reports and the crash and watchdog signal handler. Everything reachable from the
// handler is async-signal-safe: static buffers, hand-made number text, plain write(2).
#include "port/crash_report.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/utsname.h>
#include <ucontext.h>
#include <unistd.h>

#include "runtime/core/build_info.h"
#include "runtime/core/durable_file.h"
#include "runtime/core/game_view.h"
#include "runtime/core/host.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "runtime/core/printable.h"
#include "runtime/core/tick.h"
#include "runtime/debug/input_script.h"
#include "runtime/psyq/pads.h"

namespace {

// Two reports in one second get "-2", "-3", ... before ".txt" instead of overwriting.
constexpr int REPORT_NAME_TRIES = 100;
constexpr char WATCHDOG_LINE[] =
    "port: watchdog: no port_wait() for the watchdog's time: the game spins in a loop "
    "without a PLATFORM_WAIT hook (cdload_load_file?); exiting 4\n";

// Shared by crash_report_reason and the signal handler, and static because the handler must not
// allocate. Its in_progress flag decides which of them may write.
crash_report report;
char crash_dir[CRASH_DIR_SIZE];
char report_path[CRASH_DIR_SIZE + 64];
char platform[256] = "unknown";
// Run-time bounds of the program's code, start included and end excluded, set once by
// note_program_image. While both are 0 no address counts as the program's own.
uintptr_t code_start, code_end, load_base;
// -1 means no crash test, because crash_test_tick turns away negative frames before it compares.
int64_t crash_test_frame = -1;
alignas(16) uint8_t alt_stack[65536];

// Appends text to a zero-terminated buffer of capacity bytes, dropping what does not fit.
void append_bounded(char* buffer, uint32_t* length, uint32_t capacity, const char* text) {
    // Requires *length < capacity on entry. The test n + 1 < capacity keeps one byte for the zero,
    // so with capacity 4 the text "abcd" is stored as "abc".
    uint32_t n = *length;
    while (*text && n + 1 < capacity) buffer[n++] = *text++;
    buffer[n] = 0;
    *length = n;
}

uint32_t text_length(const char* text) {
    uint32_t n = 0;
    while (text[n]) n++;
    return n;
}

void write_all(int fd, const char* text, uint32_t length) {
    // write may take only part of the text, so the loop goes on from the first unwritten byte. An
    // interrupted call is repeated; any other error, or a result of 0, gives up silently, since a
    // report has nowhere to complain and must not loop forever.
    while (length > 0) {
        ssize_t done = write(fd, text, length);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return;
        text += done;
        length -= (uint32_t)done;
    }
}

void write_text(int fd, const char* text) { write_all(fd, text, text_length(text)); }

// Writes exactly `digits` decimal digits of value (its low ones when it is longer).
void put_digits(char* out, uint64_t value, int digits) {
    // Fills from the right, so short values get leading zeros: 7 with 2 digits gives "07". No
    // terminating zero is written; the caller's buffer has to supply it.
    for (int i = digits - 1; i >= 0; i--) {
        out[i] = (char)('0' + value % 10);
        value /= 10;
    }
}

void append_decimal(crash_report* r, int64_t value) {
    // The longest result, "-9223372036854775808", takes 20 characters and the zero, so 24 bytes
    // suffice. Digits are produced last to first, hence the pointer that walks back from the end.
    char text[24];
    char* p = text + sizeof text;
    *--p = 0;
    // Negating after the cast to unsigned keeps the lowest int64_t value defined; negating it as a
    // signed number would overflow.
    uint64_t magnitude = value < 0 ? 0 - (uint64_t)value : (uint64_t)value;
    // The body runs at least once, so that 0 prints as "0" and not as empty text.
    do {
        *--p = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) *--p = '-';
    crash_text_append(r, p);
}

// Lower-case hexadecimal without "0x", at least min_digits digits.
void append_hex(crash_report* r, uint64_t value, int min_digits) {
    // 64 bits need at most 16 digits and the zero. min_digits must stay below 20, or the pointer
    // would leave the buffer. With min_digits 4 the value 0x40 becomes "0040".
    char text[20];
    char* p = text + sizeof text;
    *--p = 0;
    int digits = 0;
    do {
        *--p = "0123456789abcdef"[value & 15];
        value >>= 4;
        digits++;
    } while (value || digits < min_digits);
    crash_text_append(r, p);
}

void append_address(crash_report* r, uintptr_t address) {
    // Code of the program is shown relative to its load base, which differs from run to run when
    // the image is position independent. With the base 0x555555554000, address 0x555555555139
    // becomes "exe+0x1139", which can be looked up in the executable's symbols. Anything else,
    // such as a shared library, keeps its absolute address and is marked with " ?".
    if (address >= code_start && address < code_end) {
        crash_text_append(r, "exe+0x");
        append_hex(r, address - load_base, 1);
    } else {
        crash_text_append(r, "0x");
        append_hex(r, address, 1);
        crash_text_append(r, " ?");
    }
}

void append_overlay_line(crash_report* r, uint32_t tier) {
    // No current overlay and an overlay without a name both print "(none)".
    const overlay_desc* overlay = overlay_current(tier);
    crash_text_append(r, "overlay tier ");
    append_decimal(r, tier);
    crash_text_append(r, ": ");
    crash_text_append(r, overlay && overlay->name ? overlay->name : "(none)");
    crash_text_append(r, "\n");
}

void append_pad_lines(crash_report* r) {
    crash_text_append(r, "pad: 0x");
    append_hex(r, pad_host_buttons(0), 4);
    crash_text_append(r, "\n");
    // The first pad's line is unconditional, while the second appears only when that pad is
    // connected, so a missing "pad 2" line means there was none.
    if (!pad_host_connected(1)) return;
    crash_text_append(r, "pad 2: 0x");
    append_hex(r, pad_host_buttons(1), 4);
    crash_text_append(r, "\n");
}

void append_log_lines(crash_report* r) {
    // The count is read once, so the number in the heading and the lines that follow agree even if
    // the ring changes in between.
    int count = log_ring_count();
    crash_text_append(r, "log (last ");
    append_decimal(r, count);
    crash_text_append(r, " lines):\n");
    for (int i = 0; i < count; i++) {
        crash_text_append(r, "  ");
        crash_text_append(r, log_ring_line(i));
        crash_text_append(r, "\n");
    }
    crash_text_append(r, "\n");
}

// Both report kinds begin with this block; the caller then adds its reason or signal lines and the
// stack. Text past the buffer's end is dropped, so a very long log costs the report its stack
// first.
void append_common_lines(crash_report* r, const char* kind, int status) {
    crash_text_append(r, "quilmo crash report\nkind: ");
    crash_text_append(r, kind);
    crash_text_append(r, "\nstatus: ");
    append_decimal(r, status);
    crash_text_append(r, "\nbuild: ");
    crash_text_append(r, port_version);
    crash_text_append(r, " (");
    crash_text_append(r, port_commit);
    crash_text_append(r, ")\nplatform: ");
    crash_text_append(r, platform);
    crash_text_append(r, "\nvsync: ");
    append_decimal(r, port_frames);
    crash_text_append(r, "\nrate: ");
    append_decimal(r, port_rate);
    crash_text_append(r, " Hz\n");
    append_overlay_line(r, 1);
    append_overlay_line(r, 2);
    crash_text_append(r, "stage: ");
    append_decimal(r, game_stage());
    crash_text_append(r, "\nfile: 0x");
    append_hex(r, game_file(), 1);
    crash_text_append(r, "\nmap: ");
    append_decimal(r, game_map());
    crash_text_append(r, "\n");
    append_pad_lines(r);
    crash_text_append(r, script_running() ? "script: yes\n\n" : "script: no\n\n");
    append_log_lines(r);
}

// A fixed table, because strsignal is not async-signal-safe. An unlisted signal is still
// identifiable, since append_signal_lines prints the number after the name.
const char* signal_name(int signal_number) {
    switch (signal_number) {
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGSEGV: return "SIGSEGV";
    case SIGALRM: return "SIGALRM";
    default: return "signal";
    }
}

// Only a fault raised by the kernel carries an address; a raised or sent signal does not.
uintptr_t fault_address(int signal_number, const siginfo_t* info) {
    bool fault = signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGFPE ||
                 signal_number == SIGILL;
    // 0 stands for "no address" and shows as "0x0". A real fault through a null pointer prints the
    // same, so the signal's name and the pc have to be read with it.
    return info && fault && info->si_code > 0 ? (uintptr_t)info->si_addr : 0;
}

void interrupted_pc_sp(const void* context, uintptr_t* pc, uintptr_t* sp) {
    *pc = 0;
    *sp = 0;
    // Without a context, or on a processor not handled below, both stay 0 and the pc prints as
    // "0x0 ?".
    if (!context) return;
    const ucontext_t* uc = (const ucontext_t*)context;
#if defined(__x86_64__)
    *pc = (uintptr_t)uc->uc_mcontext.gregs[REG_RIP];
    *sp = (uintptr_t)uc->uc_mcontext.gregs[REG_RSP];
#elif defined(__aarch64__)
    *pc = (uintptr_t)uc->uc_mcontext.pc;
    *sp = (uintptr_t)uc->uc_mcontext.sp;
#else
    (void)uc;
#endif
}

void append_signal_lines(crash_report* r, int signal_number, const siginfo_t* info, const void* context) {
    uintptr_t pc, sp;
    // These registers belong to the interrupted code, whereas the stack added later starts inside
    // the reporter. The pc is therefore the exact place of a fault.
    interrupted_pc_sp(context, &pc, &sp);
    crash_text_append(r, "signal: ");
    crash_text_append(r, signal_name(signal_number));
    crash_text_append(r, " (");
    append_decimal(r, signal_number);
    crash_text_append(r, ")\nfault address: 0x");
    append_hex(r, fault_address(signal_number, info), 1);
    crash_text_append(r, "\npc: ");
    append_address(r, pc);
    crash_text_append(r, "\nsp: 0x");
    append_hex(r, sp, 1);
    crash_text_append(r, "\n\n");
}

// Kept out of line so that frame 0 is always this reporter.
__attribute__((noinline)) void append_stack(crash_report* r) {
    void* frames[CRASH_STACK_FRAMES];
    // At most CRASH_STACK_FRAMES frames are stored, counted from the reporter outwards, so very
    // deep recursion shows its innermost calls and loses the outer ones.
    int count = backtrace(frames, CRASH_STACK_FRAMES);
    crash_text_append(r, "stack (return addresses; frame 0 is the reporter):\n");
    for (int i = 0; i < count; i++) {
        crash_text_append(r, "  #");
        append_decimal(r, i);
        crash_text_append(r, " ");
        append_address(r, (uintptr_t)frames[i]);
        crash_text_append(r, "\n");
    }
}

// report_path = crash directory + "/" (unless it ends with one) + "crash-STAMP[-N].txt".
void build_report_path(const char* stamp, int try_number) {
    uint32_t n = 0;
    uint32_t capacity = sizeof report_path;
    append_bounded(report_path, &n, capacity, crash_dir);
    // The n > 0 test keeps an empty crash_dir from turning into the root directory; the name is
    // then relative to the current one.
    if (n > 0 && report_path[n - 1] != '/') append_bounded(report_path, &n, capacity, "/");
    append_bounded(report_path, &n, capacity, "crash-");
    append_bounded(report_path, &n, capacity, stamp);
    // The first try has no suffix, and later ones run from "-2" to "-100". The rest of suffix is
    // zero-filled, which ends the text that put_digits leaves open. The longest path is 1023 + 1 +
    // 6 + 15 + 4 + 4 = 1053 characters, within report_path's 1088 bytes.
    if (try_number > 1) {
        char suffix[8] = "-";
        put_digits(suffix + 1, (uint64_t)try_number, try_number < 10 ? 1 : try_number < 100 ? 2 : 3);
        append_bounded(report_path, &n, capacity, suffix);
    }
    append_bounded(report_path, &n, capacity, ".txt");
}

// Creates a report file that did not exist yet; -1 when none can be created.
int create_report_file() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char stamp[16];
    // The stamp is calculated by hand since gmtime and strftime may not be called in a signal
    // handler. It is taken once, so all tries share one time and differ only in their suffix.
    crash_utc_stamp(now.tv_sec, stamp);
    for (int try_number = 1; try_number <= REPORT_NAME_TRIES; try_number++) {
        build_report_path(stamp, try_number);
        // O_EXCL makes the check and the creation one step, so two processes that crash in the
        // same second cannot take the same file. Only EEXIST is worth another name; a missing
        // directory or a full disk would fail again, so that error returns at once.
        int fd = open(report_path, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// One line as the log's are (printable.h), which a launcher reads the path back from; safe in a
// signal handler: nothing is allocated.
void announce_report_path() {
    // Static to keep more than 8 KB off the 64 KB alternate stack. The 32 spare bytes in line hold
    // the 20-character prefix, the newline and the zero.
    static char shown[4 * sizeof report_path];
    static char line[sizeof shown + 32];
    uint32_t n = 0;
    append_bounded(line, &n, sizeof line, "port: crash report: ");
    append_bounded(line, &n, sizeof line, printable_into(report_path, shown, sizeof shown));
    append_bounded(line, &n, sizeof line, "\n");
    write_all(2, line, n);
}

void install_handler(int signal_number, int flags) {
    struct sigaction action {};
    action.sa_sigaction = crash_on_signal;
    // No further signals are blocked while the handler runs, so SIGALRM can arrive during a crash
    // report. The in_progress test in crash_on_signal makes that second call return.
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal_number, &action, nullptr);
}

// Gathered at start-up so that the handler only has to copy finished text.
void read_platform_text() {
    utsname names{};
    if (uname(&names) != 0) return; // stays "unknown"
    uint32_t n = 0;
    append_bounded(platform, &n, sizeof platform, names.sysname);
    append_bounded(platform, &n, sizeof platform, " ");
    append_bounded(platform, &n, sizeof platform, names.release);
    append_bounded(platform, &n, sizeof platform, " ");
    append_bounded(platform, &n, sizeof platform, names.machine);
}

// The first loaded image is the program itself; its executable segments are its code.
int note_program_image(dl_phdr_info* info, size_t, void*) {
    // The difference between run-time addresses and those in the ELF file; 0 for a program linked
    // at a fixed address.
    load_base = info->dlpi_addr;
    for (int i = 0; i < info->dlpi_phnum; i++) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
        uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        uintptr_t end = start + segment.p_memsz;
        // Several executable segments are merged into one range from the lowest start to the
        // highest end. A code_end of 0 means none was seen yet, so the first segment sets the
        // start.
        if (code_end == 0 || start < code_start) code_start = start;
        if (end > code_end) code_end = end;
    }
    // A non-zero result stops dl_iterate_phdr, so the shared libraries after the program never
    // overwrite the range.
    return 1;
}

void read_crash_test_frame() {
    const char* text = getenv("QLM_PORT_CRASH_AT");
    if (!text || !*text) return;
    char* end = nullptr;
    // strtoll sets errno only on failure, so an old value has to be cleared for the range check to
    // mean anything. The test of *end refuses trailing text such as "120x".
    errno = 0;
    long long frame = strtoll(text, &end, 10);
    if (errno != 0 || *end != 0) {
        port_log("crash test: QLM_PORT_CRASH_AT=%s is not a frame number; ignored", text);
        return;
    }
    crash_test_frame = frame;
}

// After a stack overflow there is no room left for a handler's frame, so the report needs a stack
// of its own. sigaltstack covers the calling thread only; a fault in another thread runs the
// handler on that thread's normal stack.
void install_alt_stack() {
    stack_t stack{};
    stack.ss_sp = alt_stack;
    stack.ss_size = sizeof alt_stack;
    if (sigaltstack(&stack, nullptr) != 0) port_fatal("crash: sigaltstack: %s", strerror(errno));
}

} // namespace

// Leaves in_progress alone, since the reporters set it before they clear the text.
void crash_text_clear(crash_report* r) {
    r->length = 0;
    r->text[0] = 0;
}

void crash_text_append(crash_report* r, const char* text) {
    append_bounded(r->text, &r->length, CRASH_REPORT_SIZE, text);
}

void crash_utc_stamp(int64_t unix_seconds, char out[16]) {
    int64_t days = unix_seconds / 86400;
    int64_t seconds = unix_seconds % 86400;
    // C++ division rounds towards zero, so times before 1970 need a correction: -1 gives day 0 and
    // second -1, which become day -1 and second 86399, that is 19691231-235959.
    if (seconds < 0) {
        seconds += 86400;
        days--;
    }
    // Civil date from the day count, in 400-year eras that start on 1 March 0000.
    int64_t z = days + 719468;
    // 146097 is the number of days in 400 years. Day 0 gives z = 719468, era 4 and day_of_era
    // 135080, from which follow year_of_era 369 and day_of_year 306.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t day_of_era = z - era * 146097;
    // Takes out the leap days before dividing by 365. Years start on 1 March here, which puts a
    // leap day at the very end of its year and keeps the month formula free of special cases.
    int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Months count from March as 0. Day 306 gives month 10, so day 1 and, through the subtraction
    // of 9, January.
    int64_t month_from_march = (5 * day_of_year + 2) / 153;
    int64_t day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
    int64_t month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
    // January and February belong to the March-based year before, hence the added 1: 369 + 1600 +
    // 1 = 1970.
    int64_t year = year_of_era + era * 400 + (month <= 2);
    put_digits(out, (uint64_t)year, 4);
    put_digits(out + 4, (uint64_t)month, 2);
    put_digits(out + 6, (uint64_t)day, 2);
    out[8] = '-';
    put_digits(out + 9, (uint64_t)(seconds / 3600), 2);
    put_digits(out + 11, (uint64_t)(seconds / 60 % 60), 2);
    put_digits(out + 13, (uint64_t)(seconds % 60), 2);
    out[15] = 0;
}

// Works on the caller's buffer and neither tests nor sets in_progress; guarding the shared report
// is crash_report_reason's task. A null reason leaves the line empty.
void crash_report_compose(crash_report* r, const char* kind, int status, const char* reason) {
    crash_text_clear(r);
    append_common_lines(r, kind, status);
    crash_text_append(r, "reason: ");
    crash_text_append(r, reason ? reason : "");
    crash_text_append(r, "\n\n");
    append_stack(r);
}

void crash_write_report() {
    int fd = create_report_file();
    if (fd < 0) {
        write_text(2, "port: crash report: could not be written\n");
        return;
    }
    write_all(fd, report.text, report.length);
    close(fd);
    announce_report_path();
}

void crash_report_reason(const char* kind, int status, const char* reason) {
    // A fatal error raised while a report is being built would otherwise clear and overwrite that
    // report's text.
    if (report.in_progress) return;
    report.in_progress = 1;
    crash_report_compose(&report, kind, status, reason);
    crash_write_report();
    // Released because this call returns to its caller, so a later reason or signal can still be
    // reported. The signal handler never releases it, as it ends the process.
    report.in_progress = 0;
}

void crash_on_signal(int signal_number, siginfo_t* info, void* context) {
    // A crash signal's handler is already reset, so a fault inside a report ends the process.
    if (report.in_progress) return;
    report.in_progress = 1;
    bool watchdog = signal_number == SIGALRM;
    crash_text_clear(&report);
    // A crash's status is the negated signal number, for example -11 for SIGSEGV on Linux; the
    // watchdog's is its real exit code.
    append_common_lines(&report, watchdog ? "watchdog" : "crash", watchdog ? PORT_EXIT_WATCHDOG : -signal_number);
    append_signal_lines(&report, signal_number, info, context);
    append_stack(&report);
    crash_write_report();
    durable_abandon_open_files();
    if (watchdog) {
        write_text(2, WATCHDOG_LINE);
        // SIGALRM's handler was installed without a reset, so raising it again would not end the
        // process. _exit skips atexit handlers and stdio flushing, which are not
        // async-signal-safe.
        _exit(PORT_EXIT_WATCHDOG);
    }
    // SA_RESETHAND has restored the default action and SA_NODEFER left the signal unblocked, so
    // this ends the process here and the parent sees the true signal as the cause.
    raise(signal_number);
}

void crash_set_directory(const char* directory) {
    if (!directory || !*directory) directory = ".";
    size_t length = strlen(directory);
    // At most CRASH_DIR_SIZE - 1 characters, so that the copy below has room for its zero.
    if (length >= CRASH_DIR_SIZE) port_fatal("--crash-dir: the path is too long");
    if (sys_make_dirs(directory) != 0) port_fatal("--crash-dir %s: cannot create: %s", directory, strerror(errno));
    memcpy(crash_dir, directory, length + 1);
}

// The handlers go in last, because they rely on the directory, the platform text, the code range,
// the loaded unwinder and the alternate stack prepared before them.
void crash_install(const char* directory) {
    crash_set_directory(directory);
    read_platform_text();
    dl_iterate_phdr(note_program_image, nullptr);
    void* frames[4];
    backtrace(frames, 4); // loads the unwinder now, not inside the handler
    read_crash_test_frame();
    install_alt_stack();
    const int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
    for (int signal_number : crash_signals)
        install_handler(signal_number, SA_SIGINFO | SA_ONSTACK | SA_NODEFER | SA_RESETHAND);
}

// Sets no alternate stack and no directory of its own, so crash_install should have run first. It
// starts no timer either; it only decides what SIGALRM does.
void watchdog_install() { install_handler(SIGALRM, SA_SIGINFO | SA_ONSTACK); }

void crash_test_tick(int64_t frame) {
    if (frame < 0 || frame != crash_test_frame) return;
    port_log("crash test: QLM_PORT_CRASH_AT=%ld: writing through a NULL pointer", (long)frame);
    // A raised signal carries no kernel fault address, so this report shows "fault address: 0x0".
    raise(SIGSEGV);
}
