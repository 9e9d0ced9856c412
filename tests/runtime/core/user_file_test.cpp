// What a user-named path is, told without waiting on a FIFO or a device, and the one wording of
// a path that names no file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "runtime/core/user_file.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// Makes one real filesystem object of each sort in a scratch directory, opens it by path, and
// checks the kind and descriptor that come back. That kind is then handed to user_file_refusal,
// which fills the caller's buffer and returns whether there is anything to refuse. The first test
// runs a table of paths through the read side; the second takes one FIFO through the write side,
// before and after it has a reader, then a device and a folder.
TEST(UserFile, OpensOnlyARegularFileAndNamesWhatElseThePathIs) {
    const std::string dir = make_scratch_dir();
    std::ofstream(dir + "/file") << "text";
    std::ofstream(dir + "/empty");
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink((dir + "/fifo").c_str(), (dir + "/to-fifo").c_str()), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s/socket", dir.c_str());
    // The bind alone creates the socket file, so no listen is needed for a row that only looks at
    // the file's type.
    ASSERT_EQ(bind(listener, (const sockaddr*)&address, sizeof address), 0);
    const struct {
        const char* shows;
        std::string path;
        user_file_kind kind;
        const char* refusal; // nullptr: none
    } rows[] = {
        {"a file", dir + "/file", USER_FILE_REGULAR, nullptr},
        {"an empty file", dir + "/empty", USER_FILE_EMPTY, "the file is empty: give a card"},
        {"a missing file", dir + "/gone", USER_FILE_NO_OPEN, nullptr},
        {"a folder", dir, USER_FILE_FOLDER, "a folder, not a file: give a card"},
        {"a FIFO without a writer, at once", dir + "/fifo", USER_FILE_FIFO,
         "a FIFO (a named pipe), not a file: give a card"},
        {"a link to a FIFO", dir + "/to-fifo", USER_FILE_FIFO, "a FIFO (a named pipe), not a file: give a card"},
        {"a device that reads nothing", "/dev/null", USER_FILE_DEVICE, "a device, not a file: give a card"},
        {"a device that never ends", "/dev/zero", USER_FILE_DEVICE, "a device, not a file: give a card"},
        {"a socket", dir + "/socket", USER_FILE_SOCKET, "a socket, not a file: give a card"},
    };
    for (const auto& r : rows) {
        const user_file f = user_file_open_read(r.path.c_str());
        EXPECT_EQ(f.kind, r.kind) << r.shows;
        // Being open and being refused are separate answers: an empty file has a descriptor and
        // still a refusal, a missing file has neither.
        const bool readable = r.kind == USER_FILE_REGULAR || r.kind == USER_FILE_EMPTY;
        EXPECT_EQ(f.fd >= 0, readable) << r.shows;
        if (r.kind == USER_FILE_REGULAR) {
            char bytes[8];
            // The buffer is larger than the file, so a result of 4 is the whole of "text" and not
            // a read cut off at the buffer's end.
            EXPECT_EQ(read(f.fd, bytes, sizeof bytes), 4) << r.shows << ": a blocking descriptor reads the file";
            EXPECT_EQ(f.st.size, 4u) << r.shows;
        }
        if (f.fd >= 0) close(f.fd);
        char text[128];
        // The second argument is the caller's own noun and ends the wording: "a card" gives "a
        // socket, not a file: give a card".
        EXPECT_EQ(user_file_refusal(f.kind, "a card", text, sizeof text), r.refusal != nullptr) << r.shows;
        if (r.refusal) {
            EXPECT_STREQ(text, r.refusal) << r.shows;
        }
    }
    close(listener);
}

// Writing: a FIFO that a program reads and a device are written as they are; a FIFO nobody reads
// would hold the open until someone does, and a folder cannot be written.
TEST(UserFile, WritesToAFifoOnlyWhenAProgramReadsIt) {
    const std::string dir = make_scratch_dir(), fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    user_file f = user_file_open_write_special(fifo.c_str());
    EXPECT_EQ(f.fd, -1);
    EXPECT_EQ(f.kind, USER_FILE_FIFO_NO_READER);
    char text[160];
    ASSERT_TRUE(user_file_refusal(f.kind, "a log file", text, sizeof text));
    EXPECT_STREQ(text, "a FIFO (a named pipe) that no program reads: give a log file, or start its reader first");
    // O_NONBLOCK lets the read end open with no writer yet; a plain open would block here, since
    // the writer is opened later by this same thread.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    f = user_file_open_write_special(fifo.c_str());
    ASSERT_GE(f.fd, 0);
    EXPECT_EQ(f.kind, USER_FILE_FIFO);
    EXPECT_EQ(write(f.fd, "line\n", 5), 5);
    // The five bytes stay in the pipe after the writer closes because the reader is still open, so
    // the read below gets them all.
    close(f.fd);
    char bytes[8];
    EXPECT_EQ(read(reader, bytes, sizeof bytes), 5);
    close(reader);
    f = user_file_open_write_special("/dev/null");
    EXPECT_GE(f.fd, 0);
    EXPECT_EQ(f.kind, USER_FILE_DEVICE);
    if (f.fd >= 0) close(f.fd);
    f = user_file_open_write_special(dir.c_str());
    EXPECT_EQ(f.fd, -1);
    EXPECT_EQ(f.kind, USER_FILE_FOLDER);
}

}} // namespace
