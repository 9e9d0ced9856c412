// Two paths compared as the files they name: links followed, then device and inode, or folder
// and name for a file that is not made yet.
#include "runtime/core/same_file.h"

#include <sys/stat.h>

#include <cstring>

#include "runtime/core/descriptor_paths.h"
#include "runtime/core/durable_file.h"
#include "runtime/core/host.h"

namespace {

bool same_folder_and_name(const char* a, const char* b) {
    const char* slash_a = sys_path_last_separator(a);
    const char* slash_b = sys_path_last_separator(b);
    if (strcmp(slash_a ? slash_a + 1 : a, slash_b ? slash_b + 1 : b) != 0) return false;
    char folder_a[DURABLE_PATH_SIZE], folder_b[DURABLE_PATH_SIZE];
    sys_path_folder(a, folder_a, sizeof folder_a);
    sys_path_folder(b, folder_b, sizeof folder_b);
    struct stat sa, sb;
    if (stat(folder_a, &sa) != 0 || stat(folder_b, &sb) != 0) return strcmp(folder_a, folder_b) == 0;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool same_file(const char* a, const char* b) {
    struct stat sa, sb;
    if (stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;
    return same_folder_and_name(a, b);
}

} // namespace

bool paths_name_one_file(const char* a, const char* b) {
    // A descriptor's entry leads to its file itself, which its name may not (a pipe, a file
    // removed since): compared by what it names now, it has no temporary file.
    if (descriptor_named(a) >= 0 || descriptor_named(b) >= 0) {
        struct stat sa, sb;
        return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }
    char final_a[DURABLE_PATH_SIZE], final_b[DURABLE_PATH_SIZE];
    if (durable_final_path(a, final_a, sizeof final_a)) a = final_a;
    if (durable_final_path(b, final_b, sizeof final_b)) b = final_b;
    char temp_a[DURABLE_PATH_SIZE + 32], temp_b[DURABLE_PATH_SIZE + 32];
    if (!durable_temp_path(a, temp_a, sizeof temp_a) || !durable_temp_path(b, temp_b, sizeof temp_b))
        return same_file(a, b);
    return same_file(a, b) || same_file(temp_a, b) || same_file(a, temp_b);
}
