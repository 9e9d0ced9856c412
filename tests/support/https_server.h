// A local HTTPS server for tests of web requests (https_server.py beside this file, whose
// header lists its paths): a certificate authority of its own per run, a free port on
// 127.0.0.1. It ends with the object, or by itself when the test process dies.
#pragma once
#include <sys/types.h>

#include <string>

class LocalHttpsServer {
public:
    LocalHttpsServer();
    LocalHttpsServer(const LocalHttpsServer&) = delete;
    LocalHttpsServer& operator=(const LocalHttpsServer&) = delete;
    ~LocalHttpsServer();

    // Empty when the server runs, else why it did not start.
    const std::string& error() const { return error_; }
    // "https://127.0.0.1:PORT" followed by path.
    std::string url(const std::string& path) const { return base_ + path; }
    const std::string& base() const { return base_; }
    // The certificate authority a client must trust (for curl: CURL_CA_BUNDLE).
    const std::string& ca_file() const { return ca_file_; }
    // Files written below this folder are served at their relative path.
    const std::string& www() const { return www_; }
    // The requests answered so far, a line each: the path with its query.
    std::string requests() const;

private:
    pid_t pid_ = -1;
    int input_ = -1;  // the server's standard input; closing it ends the server
    std::string dir_, base_, ca_file_, www_, error_;
};
