// Checks for outside names before they build a path into Steam's files: a recorded account or
// folder that was edited by hand must not lead a write or a removal elsewhere.
#include "launcher/steam/steam_names.h"

#include "settings/paths.h"

namespace kestrune {

bool steam_file_name_valid(const std::string& name) {
    return !name.empty() && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
           name.find("..") == std::string::npos;
}

bool steam_location_check(const std::string& steam_dir, const std::string& account, std::string* error) {
    if (!path_is_absolute(steam_dir) || steam_dir.find('\0') != std::string::npos) {
        if (error) *error = "the Steam folder \"" + steam_dir + "\" is not an absolute path; ignored";
        return false;
    }
    if (!steam_account_id_valid(account)) {
        if (error) *error = "the Steam account \"" + account + "\" is not an account id (1 to 10 digits, not 0, within 32 bits); ignored";
        return false;
    }
    return true;
}

std::string steam_account_dir(const std::string& steam_dir, const std::string& account) {
    if (!steam_location_check(steam_dir, account, nullptr)) return "";
    return path_join(path_join(steam_dir, "userdata"), account);
}

} // namespace kestrune
