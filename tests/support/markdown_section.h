// Reading a document of the source tree in a test: the text under one Markdown heading.
#pragma once
#include <fstream>
#include <string>

// The lines under the heading line (given whole, "## Name") up to the next heading of its level
// or above, outside code blocks; empty when the file has no such heading.
inline std::string markdown_section(const std::string& path, const std::string& heading) {
    std::ifstream in(path);
    std::string line, text;
    const size_t level = heading.find_first_not_of('#');
    bool inside = false, code = false;
    while (std::getline(in, line)) {
        if (!inside) {
            inside = line == heading;
            continue;
        }
        if (line.rfind("```", 0) == 0) code = !code;
        const size_t hashes = line.find_first_not_of('#');
        if (!code && hashes > 0 && hashes <= level && hashes != std::string::npos && line[hashes] == ' ') break;
        text += line + "\n";
    }
    return text;
}
