// Link-safe folder trees: what a path is without following a symbolic link, the removal of a
// folder with everything below it and the listing of everything below a folder. A link is
// always taken as a link, never entered, so a link planted in a tree cannot make these reach
// files elsewhere. Not a general file-system library.
#pragma once
#include <string>
#include <vector>

namespace kestrune {

enum PathKind {
    PATH_MISSING,  // nothing there, or it cannot be looked at
    PATH_FILE,     // a regular file
    PATH_FOLDER,
    PATH_LINK,     // a symbolic link, whatever it points at (or not)
    PATH_OTHER,    // a device, a pipe, a socket
};

// What path itself is; a link at path is PATH_LINK.
PathKind path_kind(const std::string& path);

// Removes path: a folder with its contents (each folder made writable before it is emptied,
// since an interrupted run can leave read-only folders), or a file or link by itself. A
// missing path is success. The removal goes on past entries it cannot remove; false then,
// with *error (when given) "cannot remove <path>: <reason>" of the first of them.
bool remove_tree(const std::string& path, std::string* error);

struct TreeEntry {
    std::string path;  // relative to the listed folder, components joined by "/"
    PathKind kind = PATH_MISSING;

    bool is_dir() const { return kind == PATH_FOLDER; }
};

// Every entry below folder at any depth, sorted by path byte by byte, so a folder comes
// before what it holds. Links are listed and not entered; a folder that cannot be read adds
// nothing; a folder that is itself a link (or missing) gives an empty list.
std::vector<TreeEntry> list_tree(const std::string& folder);

}  // namespace kestrune
