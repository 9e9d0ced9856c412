// Removal of a folder with everything below it, never following a symbolic link: a link is
// removed as a link, so a link planted in the tree cannot make the removal empty whatever it
// points at. Not a general file-system library.
#pragma once
#include <string>

namespace kestrune {

// Removes path: a folder with its contents (each folder made writable before it is emptied,
// since an interrupted run can leave read-only folders), or a file or link by itself. A
// missing path is success. The removal goes on past entries it cannot remove; false then,
// with *error (when given) "cannot remove <path>: <reason>" of the first of them.
bool remove_tree(const std::string& path, std::string* error);

}  // namespace kestrune
