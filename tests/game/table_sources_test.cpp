// config/game_tables.txt against the import as this program declares it: every `import ITEM`
// line names an item of the import, an item that copies its bytes into a variable (or a stage
// overlay's item, whose tables the overlay's import fills) is the one its variable's line names,
// and every such variable has its line. Which variables need a line is the object files' test
// (scripts/game_tables.py).
#include <gtest/gtest.h>

#include <cxxabi.h>
#include <elf.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "port/game_data.h"
#include "src/fieldstg/fieldstg_8008F000.h"
#include "src/wstag/wstag.h"

namespace { namespace QLM_UNIT {

const char ANONYMOUS[] = "(anonymous namespace)::";

// This program's data objects by the listing's names: a global by its name, one with internal
// linkage as FILE:NAME with the file's base name (the symbol table keeps no folder).
struct variable {
    uintptr_t address;
    size_t size;
};

std::string plain_name(const char* name) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = status == 0 && demangled ? demangled : name;
    free(demangled);
    if (out.compare(0, sizeof ANONYMOUS - 1, ANONYMOUS) == 0) out.erase(0, sizeof ANONYMOUS - 1);
    return out;
}

std::string file_part(std::ifstream& in, uint64_t offset, uint64_t size) {
    std::string bytes(size, '\0');
    in.seekg((std::streamoff)offset);
    in.read(bytes.data(), (std::streamsize)size);
    return in ? bytes : std::string();
}

// Read once: the symbol table and its names, not the program's code and debug information.
const std::map<std::string, variable>& program_variables() {
    static const std::map<std::string, variable> out = [] {
        std::map<std::string, variable> read;
        std::ifstream in("/proc/self/exe", std::ios::binary);
        const std::string head = file_part(in, 0, sizeof(Elf64_Ehdr));
        if (head.size() != sizeof(Elf64_Ehdr)) return read;
        const Elf64_Ehdr* header = (const Elf64_Ehdr*)head.data();
        const std::string table = file_part(in, header->e_shoff, (uint64_t)header->e_shnum * sizeof(Elf64_Shdr));
        const Elf64_Shdr* sections = (const Elf64_Shdr*)table.data();
        for (int s = 0; s < (table.empty() ? 0 : header->e_shnum); s++) {
            if (sections[s].sh_type != SHT_SYMTAB) continue;
            const std::string symbols = file_part(in, sections[s].sh_offset, sections[s].sh_size);
            const Elf64_Shdr& names = sections[sections[s].sh_link];
            const std::string strings = file_part(in, names.sh_offset, names.sh_size);
            std::string file;
            for (size_t k = 0; k < symbols.size() / sizeof(Elf64_Sym); k++) {
                const Elf64_Sym& sym = ((const Elf64_Sym*)symbols.data())[k];
                const char* name = strings.c_str() + sym.st_name;
                if (ELF64_ST_TYPE(sym.st_info) == STT_FILE) file = std::string(name).substr(std::string(name).rfind('/') + 1);
                if (ELF64_ST_TYPE(sym.st_info) != STT_OBJECT || sym.st_shndx == SHN_UNDEF) continue;
                const bool local = ELF64_ST_BIND(sym.st_info) == STB_LOCAL;
                read[(local ? file + ":" : "") + plain_name(name)] = {(uintptr_t)sym.st_value, (size_t)sym.st_size};
            }
        }
        return read;
    }();
    return out;
}

struct listing_line {
    std::string name, kind, item;
    int number;
};

std::vector<listing_line> listing_read() {
    std::ifstream in(QLM_GAME_TABLES_LISTING);
    std::vector<listing_line> out;
    std::string text;
    for (int number = 1; std::getline(in, text); number++) {
        std::istringstream words(text.substr(0, text.find('#')));
        listing_line line{"", "", "", number};
        if (words >> line.name >> line.kind) {
            words >> line.item;
            out.push_back(line);
        }
    }
    return out;
}

// The listing's name of a variable: FILE:NAME keeps the file's base name only.
std::string program_name(const std::string& name) {
    const size_t colon = name.rfind(':');
    if (colon == std::string::npos || name.find('/') == std::string::npos) return name;
    return name.substr(name.rfind('/', colon) + 1);
}

// The variable a destination lies at the start of, by the listing's name; empty when none.
std::string variable_at(const std::map<std::string, variable>& variables, const std::vector<listing_line>& lines,
                        const void* destination) {
    for (const listing_line& line : lines) {
        const auto found = variables.find(program_name(line.name));
        if (found != variables.end() && found->second.address == (uintptr_t)destination) return line.name;
    }
    return "";
}

// Where the import puts an item's bytes: its destination, or for a stage overlay's file the
// tables its import fills.
const void* item_destination(const game_data_item& item) {
    if (item.destination) return item.destination;
    if (item.locator != GAME_DATA_OVERLAY_FILE) return nullptr;
    const wstag_desc* stage = wstag_desc_named(item.name);
    return stage ? stage->data : nullptr;
}

TEST(TableSources, ImportLinesNameTheItemThatFillsTheirVariable) {
    const std::vector<listing_line> lines = listing_read();
    ASSERT_FALSE(lines.empty()) << "no lines in " << QLM_GAME_TABLES_LISTING;
    const std::map<std::string, variable>& variables = program_variables();
    ASSERT_FALSE(variables.empty()) << "this program's symbol table was not read";
    const game_data_catalog catalog = game_data_declare();
    std::map<std::string, const game_data_item*> items;
    for (uint32_t i = 0; i < catalog.count; i++) items[catalog.items[i].name] = &catalog.items[i];

    int imports = 0;
    for (const listing_line& line : lines) {
        if (line.kind != "import") continue;
        imports++;
        const std::string where = std::string(QLM_GAME_TABLES_LISTING) + ":" + std::to_string(line.number);
        const auto item = items.find(line.item);
        if (item == items.end()) {
            ADD_FAILURE() << where << ": " << line.name << " names " << line.item << ", which is no item of the import";
            continue;
        }
        const auto found = variables.find(program_name(line.name));
        ASSERT_NE(found, variables.end()) << where << ": " << line.name << " is no variable of this program";
        // An item that only copies its bytes fills its destination and nothing else.
        const void* destination = item_destination(*item->second);
        if (destination && !item->second->convert) {
            EXPECT_EQ(variable_at(variables, lines, destination), line.name)
                << where << ": " << line.item << " copies its bytes into another variable";
        }
    }
    EXPECT_GT(imports, 0);

    // Every item that copies its bytes into a variable is on that variable's line.
    for (uint32_t i = 0; i < catalog.count; i++) {
        const game_data_item& item = catalog.items[i];
        const void* destination = item_destination(item);
        if (!destination) continue;
        const std::string name = variable_at(variables, lines, destination);
        bool listed = false;
        for (const listing_line& line : lines) listed |= line.name == name && line.kind == "import" && line.item == item.name;
        EXPECT_TRUE(listed) << item.name << " fills " << (name.empty() ? "a variable without a line" : name)
                            << ": add `" << (name.empty() ? "NAME" : name) << "  import " << item.name << "` to "
                            << QLM_GAME_TABLES_LISTING;
    }
}

// The symbol table is read as the listing names variables: a global by its name, one with
// internal linkage by its file and name, each at its own address.
TEST(TableSources, VariablesAreFoundByTheListingsNames) {
    const std::map<std::string, variable>& variables = program_variables();
    const wstag_desc* stage = wstag_desc_named("WSTAG200");
    ASSERT_NE(stage, nullptr);
    const struct {
        const char* name;
        const void* address;
    } cases[] = {
        {"field_tile_facings", field_tile_facings},
        {"src/wstag/wstag_shape.cpp:wstag200_tables", stage->data},
    };
    for (const auto& c : cases) {
        const auto found = variables.find(program_name(c.name));
        ASSERT_NE(found, variables.end()) << c.name;
        EXPECT_EQ(found->second.address, (uintptr_t)c.address) << c.name;
    }
}

}} // namespace
