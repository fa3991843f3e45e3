// Tests of the shell-word splitting that command runs on Windows stand on.
#include "tests/testsupport/commandrun.h"

#include <gtest/gtest.h>

namespace {

// Checks the splitter against a table of lines with their expected words, then against two lines
// whose quotes never close.
TEST(shellwords, splitsassh) {
    struct split {
        char const* line;
        std::vector<std::string> words;
    } const cases[] = {
        {"", {}},
        {"  render  --out x ", {"render", "--out", "x"}},
        {"'/a b/vek.exe' --from=a.png", {"/a b/vek.exe", "--from=a.png"}},
        {"VEK_PRODUCT='/p q' 'vek'", {"VEK_PRODUCT=/p q", "vek"}},
        {"'it'\\''s' \"say \\\"hi\\\" \\n\" a\\ b ''", {"it's", "say \"hi\" \\n", "a b", ""}},
        {"x'y'\"z\"", {"xyz"}},
    };
    for (split const& c : cases) {
        // Names the line in a failure's output, as all cases share the same checks.
        SCOPED_TRACE(c.line);
        // Starts filled, so the empty line also proves that old words are cleared.
        std::vector<std::string> words{"left over"};
        EXPECT_TRUE(vektest::splitshellwords(c.line, words));
        EXPECT_EQ(words, c.words);
    }
    std::vector<std::string> words;
    EXPECT_FALSE(vektest::splitshellwords("render 'unclosed", words));
    EXPECT_FALSE(vektest::splitshellwords("render \"unclosed", words));
}

} // namespace
