// Runs a built command-line program, its output caught in files, for tests of what the program
// prints and returns.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vektest {

struct commandoutcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs program (shell words: a quoted path, or commands that end in one) with the arguments
// (shell words) in the folder work, standard input empty; the output goes through files in the
// folder scratch. On POSIX systems sh reads the words; on Windows they are split as sh would
// split them (quotes and backslashes), leading NAME=value words set variables for the program,
// and the program is started directly (other shell syntax fails the test); the CRLF line ends
// of text written there read as LF.
commandoutcome runcommand(std::string const& program, std::filesystem::path const& work,
                          std::filesystem::path const& scratch, std::string const& arguments);

// The words of a shell command line as sh splits them: on blanks outside quotes, with '...'
// taken literally, "..." keeping \" \\ \$ \` as the character after the backslash, and a
// backslash outside quotes taking the next character literally. False for an unclosed quote.
bool splitshellwords(std::string const& line, std::vector<std::string>& words);

// Reads a whole file; empty when it cannot be read.
std::string readwholefile(std::filesystem::path const& file);

} // namespace vektest
