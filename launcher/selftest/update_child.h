// The launcher as the update group's child processes: a tar that packs and unpacks stored
// zips, the installed launcher updating its own folder, and the relaunched new build.
#pragma once

namespace kestrune {

// Picks the mode by the argument count and first argument:
//   -c -f ZIP any any FOLDER   pack FOLDER into ZIP (0 written, 1 not)
//   -xf ZIP -C FOLDER          unpack ZIP into FOLDER (0 done, 1 on the first error)
//   relaunched MARKER          clean up at start, then MARKER says whether the .old is gone
//   apply DOWNLOAD DIGEST TAR MARKER
//                              install DOWNLOAD into this launcher's folder and relaunch
//                              (0 installed and started, else 1)
// Anything else is 64 with a line on standard error.
int update_test_child(int argc, char** argv);

}  // namespace kestrune
