// Path texts (join, split, resolve, file URLs) and whole-file reading and atomic
// replacement for the settings model. No normalisation: "." and ".." are kept as given.
#pragma once
#include <string>

namespace kestrune {

// Both "/" and "\\" separate components everywhere, so paths from another system split.
bool path_is_absolute(const std::string& path);
std::string path_join(const std::string& dir, const std::string& name);
std::string path_dir(const std::string& path);
std::string path_base(const std::string& path);
std::string path_strip_slash(const std::string& path);
std::string path_resolve(const std::string& base, const std::string& path);
std::string path_to_url(const std::string& path);

bool path_is_file(const std::string& path);
bool path_is_dir(const std::string& path);
// Whether both name one existing directory, however each is written (links, "..", a slash).
bool path_same_dir(const std::string& a, const std::string& b);
// A file without write permission for anyone: the user's wish that it stays as it is.
bool path_is_read_only(const std::string& path);

// Each sets *error (when given) to "cannot create|read|write|replace <path>: <reason>"
// on failure and leaves it alone on success.
bool create_directories(const std::string& path, std::string* error);
bool read_text_file(const std::string& path, std::string& text, std::string* error);
// Replaces path whole as a durable file (runtime/core/durable_file.h): a symbolic link at
// path has its target replaced, not the link, and the file keeps its permissions. A file
// without write permission for anyone stays: "cannot replace <path>: the file is read-only".
// A file in place whose folder could not be flushed afterwards is saved: true, and *warning
// (when given) says so with the reason; it is emptied by every other success.
bool write_file_atomic(const std::string& path, const std::string& data, std::string* error,
                       std::string* warning = nullptr);

// The reason of this thread's last failed file call (as errno words).
const std::string& path_last_error();
void path_set_last_error(const std::string& reason);

}  // namespace kestrune
