// Runs a built command-line program in a shell, its output caught in files, for tests of what
// the program prints and returns.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vektest {

struct commandoutcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs program (shell words: a quoted path, or commands that end in one) with the arguments
// (shell words) in the folder work, standard input empty; the output goes through files in the
// folder scratch.
inline commandoutcome runcommand(std::string const& program, std::filesystem::path const& work,
                                 std::filesystem::path const& scratch,
                                 std::string const& arguments) {
    auto const slurp = [](std::filesystem::path const& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    std::filesystem::path const out = scratch / "stdout.txt";
    std::filesystem::path const err = scratch / "stderr.txt";
    std::filesystem::path const status = scratch / "status.txt";
    std::string const command = "cd '" + work.string() + "' && " + program + " " + arguments +
                                " >'" + out.string() + "' 2>'" + err.string() +
                                "' </dev/null; echo $? >'" + status.string() + "'";
    commandoutcome result;
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "the shell failed: " << command;
        return result;
    }
    result.status = std::stoi(slurp(status));
    result.out = slurp(out);
    result.err = slurp(err);
    return result;
}

} // namespace vektest
