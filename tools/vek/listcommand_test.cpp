// Tests of `vek list`: the built product's catalogue as the sources have it, and effects of a
// product folder of its own whose texts need care on a terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "tests/testsupport/commandrun.h"
#include "tests/testsupport/productfolder.h"
#include "tests/testsupport/tempfolder.h"
#include "vek/scene/effect.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as stored. A file that cannot be opened gives an empty string.
std::string slurp(fs::path const& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// args is joined directly to "list", so it must be empty or begin with a space. Product and
// registry are set for this one run, which keeps the registry inside the scratch folder. The
// single quotes allow spaces in the paths.
vektest::commandoutcome runlist(fs::path const& scratch, std::string const& product,
                                std::string const& args) {
    return vektest::runcommand("VEK_PRODUCT='" + product + "' VEK_REGISTRY='" + scratch.string() +
                                   "' '" + VEK_TOOL + "'",
                               scratch, scratch, "list" + args);
}

// The "name" and "desc" of an effect source's header.
std::pair<std::string, std::string> headerof(fs::path const& source) {
    std::string const text = slurp(source);
    // A plain text search, not a JSON parse: it needs exactly one space after the colon, takes the
    // first match and stops at the next quote without undoing escapes. The 5 added to the key's
    // length counts the three quotes, the colon and the space. A missing field gives an empty
    // string, as in an effect without a description.
    auto field = [&](std::string const& key) {
        std::size_t const at = text.find("\"" + key + "\": \"");
        if (at == std::string::npos) {
            return std::string();
        }
        std::size_t const from = at + key.size() + 5;
        return text.substr(from, text.find('"', from) - from);
    };
    return {field("name"), field("desc")};
}

// The defaulted comparison is what lets two whole listings be compared with one EXPECT_EQ.
struct listed {
    std::string title;
    std::string desc;
    bool operator==(listed const&) const = default;
};
using listing = std::map<std::string, std::map<std::string, listed>>;

// Takes off the outer quotes only; escapes inside stay as printed.
std::string unquoted(std::string const& text) {
    EXPECT_GE(text.size(), 2u);
    EXPECT_EQ(text.front(), '"') << text;
    EXPECT_EQ(text.back(), '"') << text;
    return text.substr(1, text.size() - 2);
}

// Reads the command's output back: headings, item lines "  NAME  "TITLE"", description lines
// indented under the title.
listing parse(std::string const& out) {
    listing groups;
    std::string group;
    std::string item;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t const end = out.find('\n', at);
        std::string const line = out.substr(at, end - at);
        at = end == std::string::npos ? out.size() : end + 1;
        // rfind from position 0 tests for a prefix. A line without the indent is a group heading.
        if (line.rfind("  ", 0) != 0) {
            group = line;
            // Creates the entry at once, so a group without effects still appears in the result.
            groups[group];
        } else if (line.size() > 2 && line[2] == ' ') {
            groups[group][item].desc = unquoted(line.substr(line.find_first_not_of(' ')));
        } else {
            // The name ends at the first space, so this reads back only names without spaces. The
            // padding up to the title is skipped next.
            std::size_t const gap = line.find(' ', 2);
            item = line.substr(2, gap - 2);
            groups[group][item].title = unquoted(line.substr(line.find_first_not_of(' ', gap)));
        }
    }
    return groups;
}

class listtool : public vektest::tempfoldertest {};

TEST_F(listtool, liststheshippedeffectsbygroupwiththeirtitlesanddescriptions) {
    listing sources;
    for (auto const& entry :
         fs::recursive_directory_iterator(fs::path(VEK_CONTENT_DIR) / "effects")) {
        if (entry.path().extension() == ".json") {
            auto const [title, desc] = headerof(entry.path());
            // The folder gives the group and the file name without extension gives the item, the
            // same two keys that parse fills from the output.
            sources[entry.path().parent_path().filename().string()][entry.path().stem().string()] =
                {title, desc};
        }
    }
    vektest::commandoutcome const run = runlist(temp.path(), VEK_PRODUCT_DIR, "");
    ASSERT_EQ(run.status, 0) << run.err;
    // Maps are sorted, so this compares content and says nothing about the order printed.
    EXPECT_EQ(parse(run.out), sources) << run.out;
}

TEST_F(listtool, printstextsasutf8withcontrolsescaped) {
    vektest::productfolder product{temp};
    vek::effect e;
    // 0xE9 is a printable Windows-1252 letter and must come out as UTF-8; the escape character
    // 0x1B starts a terminal colour code and must not come out raw.
    e.setname("Caf\xE9\x1B[31m");
    // Covers a line break, which would split the output line, and 0x81, a byte that Windows-1252
    // leaves undefined.
    e.setdesc("Two\nlines \x81");
    ASSERT_TRUE(e.write(vektest::productfolder::standard("effects/Odd/Strange.vek").c_str()));
    // A group folder without effects is still expected as a heading.
    product.makefolder("effects/Empty");
    product.makefolder("orgs");
    vektest::commandoutcome const run = runlist(temp.path(), product.path().string(), "");
    ASSERT_EQ(run.status, 0) << run.err;
    // The name is padded to 16 columns, so the description starts after 2 + 16 + 1 = 19 spaces,
    // right under the title.
    EXPECT_EQ(run.out, "Empty\n"
                       "Odd\n"
                       "  Strange          \"Caf\xC3\xA9\\u001B[31m\"\n"
                       "                   \"Two\\u000Alines \\u0081\"\n");
}

TEST_F(listtool, explainsitselfandrefusesarguments) {
    vektest::commandoutcome const help = runlist(temp.path(), VEK_PRODUCT_DIR, " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: vek list", 0), 0u);
    vektest::commandoutcome const bad = runlist(temp.path(), VEK_PRODUCT_DIR, " --long");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("unknown argument '--long'"), std::string::npos);
    // A product folder that does not exist gives status 1, distinct from the 2 for bad arguments.
    vektest::commandoutcome const none =
        runlist(temp.path(), (temp.path() / "nowhere").string(), "");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no product folder"), std::string::npos);
}

} // namespace
