// The import step: what the game takes from the user's disc into its tables and data before
// the start-up snapshot. Nothing yet; a test program may hook fixture data in.
#pragma once

// Set before the program starts by a test program's fixture providers; run by the import step.
extern void (*game_import_hook)();
