// A client of the debug channel: a program run with --debug on a socket in a scratch
// directory (held at its first vsync), its stderr in a file, and one request at a time. The
// socket's address stays short wherever the scratch directory lies: a Unix socket's path holds
// at most 107 bytes.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

class debugged_program {
public:
    // "{dir}" in an extra argument becomes the scratch directory.
    debugged_program(const std::string& binary, std::vector<std::string> extra, std::vector<std::string> env);
    ~debugged_program();
    debugged_program(const debugged_program&) = delete;
    debugged_program& operator=(const debugged_program&) = delete;

    // Connects, waiting for the socket to appear; -1 when the program never listens.
    int connect_client();
    // The socket's path for connect: short, through the directory's descriptor.
    std::string socket_address() const;
    // The exit status once the program ends (-1 when killed by a signal).
    int wait_exit();
    // Polls the log for a line while the program runs: true when the line came and the program
    // still runs; false when it ended first (how, in exit_raw) or, as a guard against a hung test
    // only, wrote no such line for a minute.
    bool shows_while_running(const std::string& line);
    std::string log() const;

    std::string dir, socket_path, err_path;
    pid_t pid = -1;
    int dir_fd = -1;  // the scratch directory, through which the client reaches the socket
    int exit_raw = 0;
};

constexpr int reply_wait_ms = 20000; // only a guard against a hung test, never a measure

void send_text(int fd, const std::string& text);
// One reply line without its LF; "" when the channel closed or nothing came within wait_ms.
std::string read_line(int fd, int wait_ms = reply_wait_ms);
std::string request(int fd, const std::string& line);
// The "frame" member of a reply, -1 without one.
long frame_of(const std::string& reply);
