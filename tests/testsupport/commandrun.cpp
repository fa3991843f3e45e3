// The shell-word splitting and file reading of command runs, on every system.
#include "tests/testsupport/commandrun.h"

#include <fstream>
#include <iterator>

namespace vektest {

// Splits a command line in one pass from left to right and, separately, reads a file's bytes into
// a string. Plain, escaped and quoted stretches all append to one pending word, which is pushed
// out only by a blank outside quotes or by the end of the line.
bool splitshellwords(std::string const& line, std::vector<std::string>& words) {
    words.clear();
    std::string word;
    bool inword = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char const c = line[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inword) {
                words.push_back(word);
                word.clear();
                inword = false;
            }
            continue;
        }
        // Set before the quotes are looked at, so that '' on its own still yields an empty word.
        inword = true;
        if (c == '\'') {
            std::size_t const end = line.find('\'', i + 1);
            if (end == std::string::npos) {
                return false;
            }
            word += line.substr(i + 1, end - i - 1);
            // Left on the closing quote; the loop's own step moves past it.
            i = end;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i >= line.size()) {
                    return false;
                }
                if (line[i] == '"') {
                    break;
                }
                if (line[i] == '\\' && i + 1 < line.size() &&
                    std::string_view("\"\\$`").find(line[i + 1]) != std::string_view::npos) {
                    ++i;
                }
                word += line[i];
            }
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
        } else {
            // A backslash that ends the line also lands here and is kept.
            word += c;
        }
    }
    if (inword) {
        words.push_back(word);
    }
    return true;
}

std::string readwholefile(std::filesystem::path const& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace vektest
