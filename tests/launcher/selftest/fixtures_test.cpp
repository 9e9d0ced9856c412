// The self-test's fixtures: the release answers, the mod manifests and the values read back
// from a settings.json.
#include "launcher/selftest/fixtures.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "launcher/update/release_check.h"
#include "settings/json_value.h"
#include "support/web_requests.h"

using namespace kestrune;

namespace { namespace QLM_UNIT {

// The self-test's fixtures are checked here by running them through the JSON, release and settings
// readers and by comparing their exact text or size. The release answers are built from a version,
// and the short one also from a package file and a digest. The mod and settings fixtures work on
// files below a folder the test gives them, here a ScratchDir for each test. A change to a
// fixture's text therefore has to be matched here.
TEST(SelftestFixtures, TheReleaseAnswerCarriesItsVersionEverywhereButTheId) {
    const std::string answer = selftest_release_json("9.9.9");
    // The version asked for is 9.9.9, so a 0.5.0 anywhere in the answer means a place where the
    // version was not put in.
    EXPECT_EQ(answer.find("0.5.0"), std::string::npos);
    std::string error;
    JsonValue doc = json_from_text(answer, &error);
    // The test stops here if the text does not parse, because the lookups below use their results
    // directly.
    ASSERT_EQ(doc.type, JSON_OBJECT) << error;
    EXPECT_EQ(json_find(doc, "id")->number, 1000);
    EXPECT_EQ(json_find(doc, "tag_name")->string, "v9.9.9");
    EXPECT_EQ(json_find(doc, "name")->string, "game v9.9.9");
    EXPECT_EQ(json_find(doc, "html_url")->string, "https://github.com/owner/game/releases/tag/v9.9.9");
    // The order counts: the loop compares by position, and the digest checks further down rely on
    // the AppImage being at index 2 and the Windows package at index 1.
    const char* const names[] = {"quilmo-9.9.9-windows-x86_64-symbols.zip", "quilmo-9.9.9-windows-x86_64.zip",
                                 "quilmo-9.9.9-x86_64.AppImage", "quilmo-9.9.9-x86_64.debug", "SHA256SUMS"};
    const JsonValue* assets = json_find(doc, "assets");
    ASSERT_EQ(assets->elements.size(), 5u);
    for (size_t i = 0; i < 5; i++) {
        const JsonValue& asset = assets->elements[i];
        EXPECT_EQ(json_find_const(asset, "name")->string, names[i]);
        EXPECT_EQ(json_find_const(asset, "browser_download_url")->string,
                  std::string("https://github.com/owner/game/releases/download/v9.9.9/") + names[i]);
    }
    EXPECT_EQ(json_find_const(assets->elements[2], "digest")->string, std::string("sha256:") + kSelftestAppImageDigest);
    EXPECT_EQ(json_find_const(assets->elements[1], "digest")->string, std::string("sha256:") + kSelftestWindowsDigest);
    // The notes hold CR LF line ends and UTF-8 characters of three and four bytes, all of which
    // have to come through the JSON reader unchanged.
    EXPECT_EQ(json_find(doc, "body")->string,
              "## What changed\r\n\r\n- The launcher checks for updates \xE2\x80\x94 at start.\r\n- \xF0\x9F\x8E\xAE A pad fix.\r\n");
}

TEST(SelftestFixtures, EveryAddressInTheAnswersIsHttps) {
    const std::string answers = selftest_release_json("0.5.0") + selftest_release_json_compact("0.5.0", "", "null");
    const std::regex address("\"(https?://[^\"]*|[a-z]+://[^\"]*)\"");
    // The count keeps the loop from passing without a single match.
    int count = 0;
    for (auto m = std::sregex_iterator(answers.begin(), answers.end(), address); m != std::sregex_iterator(); ++m, ++count)
        EXPECT_EQ((*m)[1].str().rfind("https://", 0), 0u) << (*m)[1];
    EXPECT_EQ(count, 12) << "the full answer's ten addresses and the short one's two";
}

TEST(SelftestFixtures, TheShortAnswerNamesThePackageItsSizeAndDigest) {
    ScratchDir dir;
    write_file(dir / "package", std::string(1234, 'p'));
    struct Case {
        const char* what;
        std::string file, digest;
        std::string size;
    };
    // The digest goes into the answer as raw JSON, so a real one brings its own quotation marks
    // and an absent one is the bare word null. A package file that does not exist gives a size of
    // -1.
    const Case cases[] = {
        {"a package file and its digest", dir / "package", selftest_digest_text(dir / "package"), "1234"},
        {"a missing package file and no digest", dir / "missing", "null", "-1"},
    };
    for (const Case& c : cases) {
        const std::string answer = selftest_release_json_compact("1.2.3", c.file, c.digest);
        EXPECT_EQ(answer,
                  "{\"tag_name\":\"v1.2.3\",\"name\":\"game v1.2.3\",\"html_url\":\"https://github.com/owner/game/"
                  "releases/tag/v1.2.3\",\"assets\":[{\"name\":\"quilmo-1.2.3-x86_64.AppImage\",\"size\":" +
                      c.size + ",\"digest\":" + c.digest +
                      ",\"browser_download_url\":\"https://github.com/owner/game/releases/download/v1.2.3/"
                      "quilmo-1.2.3-x86_64.AppImage\"}]}")
            << c.what;
        // The release reader has to accept both forms: a null digest and a size of -1 still leave
        // the release with a package.
        Release release;
        std::string error;
        EXPECT_TRUE(parse_release(answer, "quilmo", false, release, error)) << c.what << ": " << error;
        EXPECT_TRUE(release.has_package) << c.what;
    }
    // sha256sum of 1,234 bytes "p".
    EXPECT_EQ(selftest_digest_text(dir / "package"), "\"sha256:9e1d3529f6e53571ae8f20d5d835548f05b63252e8e1bae35df929675e908605\"");
}

TEST(SelftestFixtures, TheModFixturesWriteSevenManifestsBesideAnEmptyGame) {
    ScratchDir dir;
    // The returned path is that of the empty game file, and the mods folder lies beside it in
    // gamedir.
    const std::string game = selftest_mod_fixtures(dir.path);
    EXPECT_EQ(game, dir / "gamedir/quilmo");
    EXPECT_EQ(read_file(game), "");
    // The sizes are in bytes and pin each manifest's text without repeating it, so an edit that
    // changes a fixture's length needs its number changed here too.
    const std::pair<const char*, size_t> manifests[] = {{"fast_forward", 1216}, {"skip_dialogues", 510},
                                                        {"every_type", 945},    {"presets", 500},
                                                        {"broken", 15},         {"elsewhere", 67},
                                                        {"textures", 71}};
    for (const auto& [id, size] : manifests)
        EXPECT_EQ(read_file(dir / "gamedir/mods/" + id + "/mod.json").size(), size) << id;
}

TEST(SelftestFixtures, ABadManifestGivesTheReadersMessage) {
    ScratchDir dir;
    // Just the presence of a message is checked, so the reader's wording may change. The text is
    // cut off after a comma and has to reach bad/cut/mod.json exactly as given.
    EXPECT_NE(selftest_bad_manifest_error(dir.path, "cut", "{ \"schema\": 1, "), "");
    EXPECT_EQ(read_file(dir / "bad/cut/mod.json"), "{ \"schema\": 1, ");
    // A manifest that reads well gives an empty message, which shows that the helper reports the
    // reader's verdict and not a fixed text.
    EXPECT_EQ(selftest_bad_manifest_error(dir.path, "fine", R"({"schema": 1, "id": "fine", "name": "Fine", "kind": "builtin"})"),
              "");
}

TEST(SelftestFixtures, ValuesReadBackFromSettingsJson) {
    ScratchDir dir;
    struct Case {
        const char* what;
        const char* file;  // null: no settings.json
        std::string skipped;
    };
    const Case cases[] = {
        {"no settings.json", nullptr, ""},
        {"no launcher.updates.skipped", R"({"launcher":{"updates":{}}})", ""},
        {"a skipped version", R"({"launcher":{"updates":{"skipped":"v1.0.0"}}})", "v1.0.0"},
        {"a skipped value that is no text", R"({"launcher":{"updates":{"skipped":5}}})", ""},
    };
    for (const Case& c : cases) {
        // Each row starts without the file of the row before, so the null row really has no
        // settings.json wherever it stands in the table.
        std::remove((dir / "settings.json").c_str());
        if (c.file) write_file(dir / "settings.json", c.file);
        EXPECT_EQ(selftest_skipped_of(dir.path), c.skipped) << c.what;
    }
    write_file(dir / "settings.json", R"({"schema":1,"video":{"scene_2d":"nearest"}})");
    SettingsFile file;
    file.load(dir.path);
    // The value comes back as JSON text with its quotation marks and a line end, not as the bare
    // word nearest.
    EXPECT_EQ(selftest_scene_2d_text(file), "\"nearest\"\n");
    // The file changes on disk, but load is not called again. The empty result shows that the
    // helper reads the current file and does not answer from what was loaded earlier.
    write_file(dir / "settings.json", R"({"schema":1})");
    EXPECT_EQ(selftest_scene_2d_text(file), "");
}

}}  // namespace
