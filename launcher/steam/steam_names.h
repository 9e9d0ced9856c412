// Checks for the names that come from outside (settings.json, Steam's folders, the build's
// picture list) before they become part of a path into Steam's files. Nothing here touches disk.
#pragma once
#include <string>

// Account ids: steam_account_id_valid, the settings model's rule.
#include "settings/settings.h"

namespace kestrune {

// A plain file name inside one folder: not empty, no separator, no "..", no NUL.
bool steam_file_name_valid(const std::string& name);
// Whether a Steam folder (absolute) and an account id may be used to build a path; when not,
// sets *error (if given) to a message that ends in "; ignored".
bool steam_location_check(const std::string& steam_dir, const std::string& account, std::string* error);
// steam_dir/userdata/account, or the empty text when steam_location_check refuses the two.
std::string steam_account_dir(const std::string& steam_dir, const std::string& account);

} // namespace kestrune
