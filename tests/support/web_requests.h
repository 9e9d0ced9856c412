// What the tests of the launcher's web requests share: a fixture whose real curl reaches a
// local HTTPS server, scripts that stand in for curl, the server's byte pattern and waiting.
#pragma once
#include <gtest/gtest.h>

#include <SDL3/SDL.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/https_server.h"
#include "support/test_support.h"

// Real curl against the local server, trusting only its certificate authority, with no proxy
// in between.
class CurlToLocalServer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(server.error(), ""); }

    LocalHttpsServer server;
    scoped_env ca_bundle{"CURL_CA_BUNDLE", server.ca_file()};
    scoped_env no_proxy{"no_proxy", "*"};
    scoped_env no_proxy_upper{"NO_PROXY", "*"};
    scoped_env real_curl{"QLM_LAUNCHER_FAKE_CURL", nullptr};
};

// A scratch folder that goes with the object.
struct ScratchDir {
    std::string path = make_scratch_dir();
    ScratchDir() = default;
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// The local server's pattern: byte i is (7 * i + i / 256) mod 256.
inline std::string pattern_bytes(size_t count) {
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; i++) bytes[i] = static_cast<char>((7 * i + i / 256) % 256);
    return bytes;
}

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline bool file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// An executable /bin/sh script with this body.
inline std::string write_script(const std::string& path, const std::string& body) {
    write_file(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
}

// Calls poll every 5 ms until it answers other than 1 (running); a run that never ends gives
// up after a minute and answers 1, which fails the caller's check.
template <class Poll>
int wait_while_running(Poll poll) {
    for (int i = 0; i < 12000; i++) {
        const int state = poll();
        if (state != 1) return state;
        SDL_Delay(5);
    }
    return 1;
}
