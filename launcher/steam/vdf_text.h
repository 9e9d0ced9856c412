// Valve's KeyValues text form (Steam's loginusers.vdf) read into a VdfNode tree. Read only:
// the launcher never writes text KeyValues.
#pragma once
#include "launcher/steam/vdf.h"

#include <string>

namespace kestrune {

// Reads the whole text into out (replaced by an empty root first): pairs become string nodes,
// braced blocks map nodes, in text order. On a fault returns false and sets error to
// "<what> on line <n>"; error is untouched on success.
bool vdf_text_read(const std::string& text, VdfNode& out, std::string& error);

} // namespace kestrune
