// The build's reading of the symbol list and the overlay list, run as a script on small lists:
// what it generates, and the lines that stop the build.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// A file that can't be opened reads as an empty string. When the script stops before it writes a
// table, the searches in that text simply find nothing.
std::string read_file(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The temporary stream closes at the end of the statement, so the whole text is in the file before
// the script is started on it.
void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// CMake wraps its messages: runs of blanks and line breaks read as one space.
std::string one_line(const std::string& text) {
    std::string out;
    for (char c : text) {
        bool blank = c == ' ' || c == '\n';
        // A blank is kept only if the text so far is not empty and doesn't end in one: "\n  a \n
        // b" becomes "a b". A run at the end still leaves one space, which does no harm to a
        // substring search.
        if (!blank || (!out.empty() && out.back() != ' ')) out += blank ? ' ' : c;
    }
    return out;
}

// Each line is name, tier and number, so `FIELDSTG 1 358` has to come out as `{1, 358, "FIELDSTG",
// ...`. The leading comment line checks that such lines are passed over.
const char* const two_overlays = "# a comment\nFIELDSTG 1 358\nWSTAG200 2 466\n";

struct generated {
    program_run run;
    std::string symbols, functions;
};

generated generate(const std::string& symbols, const std::string& overlays = two_overlays) {
    std::string dir = make_scratch_dir();
    write_file(dir + "/symbols.txt", symbols);
    write_file(dir + "/overlays.txt", overlays);
    generated g;
    // The definitions must stand before `-P`, because CMake sets only those it meets ahead of the
    // script's name. The lists and the generated sources share one directory.
    g.run = run_program(QLM_CMAKE_COMMAND, {"-DQLM_SYMBOLS_TXT=" + dir + "/symbols.txt", "-DQLM_OVERLAYS_TXT=" + dir + "/overlays.txt",
                                            "-DQLM_GENERATED_DIR=" + dir, "-P", QLM_GAME_SYMBOLS_SCRIPT});
    g.symbols = read_file(dir + "/game_symbols.cpp");
    g.functions = read_file(dir + "/game_functions.cpp");
    return g;
}

TEST(SymbolList, DataAndFunctionLinesBecomeSortedTables) {
    // The function lines are out of address order and mix upper and lower case hex digits, so that
    // both sorting and the spelling of addresses show in the result.
    generated g = generate("// data\n"
                           "b_var = 0x80001010; // size:0x10 readable:0x4\n"
                           "a_var = 0x80001000; // size:0x10 readable:0x0\n"
                           "\n"
                           "late_fn = 0x800A6000; // function overlay:WSTAG200\n"
                           "early_fn = 0x800a5e28; // function overlay:WSTAG200\n"
                           "main_fn = 0x80011000; // function overlay:main\n");
    ASSERT_EQ(g.run.exit_status, 0) << g.run.err;
    // Data rows keep the order of the list: b_var at 0x80001010 stays ahead of a_var at
    // 0x80001000. Only the functions are sorted.
    EXPECT_NE(g.symbols.find("    {0x80001010, 0x10, \"b_var\", (void*)&b_var, 0x4},\n"
                             "    {0x80001000, 0x10, \"a_var\", (void*)&a_var, 0x0},\n"),
              std::string::npos)
        << g.symbols;
    EXPECT_NE(g.symbols.find("game_symbol_count = 2;"), std::string::npos);
    // The closing `{0, nullptr}` row is not counted: the table has three rows, but the overlay's
    // entry gives 2 functions.
    EXPECT_NE(g.functions.find("const host_fn wstag200_functions[] = {\n"
                               "    {0x800A5E28, (void (*)())&early_fn},\n"
                               "    {0x800A6000, (void (*)())&late_fn},\n"
                               "    {0, nullptr},\n"),
              std::string::npos)
        << "sorted by address\n" << g.functions;
    // An overlay that no function line names still gets its entry, with the shared empty table and
    // count 0.
    EXPECT_NE(g.functions.find("{1, 358, \"FIELDSTG\", no_functions, 0, "), std::string::npos) << g.functions;
    EXPECT_NE(g.functions.find("{2, 466, \"WSTAG200\", wstag200_functions, 2, "), std::string::npos) << g.functions;
    EXPECT_NE(g.functions.find("game_overlay_count = 2;"), std::string::npos);
    // main_fn is counted here and not under an overlay. The name `main` needs no line in the
    // overlay list, so the overlay count above stays 2.
    EXPECT_NE(g.functions.find("game_exe_function_count = 1;"), std::string::npos);
}

TEST(SymbolList, LinesThatStopTheBuild) {
    struct {
        const char* shows;
        std::string symbols;
        std::string overlays;
        const char* message;
    } cases[] = {
        {"a data line without its size", "x = 0x80001000; // readable:0x4\n", two_overlays,
         "config/symbol_addrs.txt: cannot read the line: x = 0x80001000; // readable:0x4"},
        {"a function of an unknown overlay", "f = 0x80090000; // function overlay:NOWHERE\n", two_overlays,
         "config/symbol_addrs.txt: f: no overlay NOWHERE in config/overlays.txt"},
        {"two functions at one address", "f = 0x800A5E28; // function overlay:WSTAG200\ng = 0x800A5e28; // function overlay:WSTAG200\n",
         two_overlays, "config/symbol_addrs.txt: g and f are both at 0x800A5E28 in WSTAG200"},
        {"one function twice", "f = 0x80011000; // function overlay:main\nf = 0x80011080; // function overlay:main\n",
         two_overlays, "config/symbol_addrs.txt: f is listed twice in main"},
        {"overlapping data", "a = 0x80001000; // size:0x10 readable:0x0\nb = 0x8000100C; // size:0x4 readable:0x4\n",
         two_overlays, "config/symbol_addrs.txt: b at 0x8000100C overlaps a"},
        {"an overlay line without its tier", "", "FIELDSTG 358\n", "config/overlays.txt: cannot read the line: FIELDSTG 358"},
        {"an overlay twice", "", "FIELDSTG 1 358\nFIELDSTG 1 358\n", "config/overlays.txt: FIELDSTG is listed twice"},
    };
    for (const auto& c : cases) {
        generated g = generate(c.symbols, c.overlays);
        // A failing status alone could come from a different error, so the message is checked as
        // well. It names the lists by their config/ paths, not by the scratch files that were
        // read.
        EXPECT_NE(g.run.exit_status, 0) << c.shows;
        EXPECT_NE(one_line(g.run.err).find(c.message), std::string::npos) << c.shows << "\n" << g.run.err;
    }
    // Addresses are compared within one overlay only. The same pair of lines under a single
    // overlay is a case that stops the build above.
    generated same_address_elsewhere =
        generate("f = 0x800A5E28; // function overlay:WSTAG200\ng = 0x800A5E28; // function overlay:FIELDSTG\n");
    EXPECT_EQ(same_address_elsewhere.run.exit_status, 0) << "one address in two overlays is two functions\n"
                                                        << same_address_elsewhere.run.err;
    // a covers 0x80001000 up to, not including, 0x80001010, so b may start there. In the failing
    // case b starts at 0x8000100C, four bytes inside a.
    generated touching = generate("a = 0x80001000; // size:0x10 readable:0x0\nb = 0x80001010; // size:0x4 readable:0x4\n");
    EXPECT_EQ(touching.run.exit_status, 0) << "data that only touches does not overlap\n" << touching.run.err;
}

}} // namespace
