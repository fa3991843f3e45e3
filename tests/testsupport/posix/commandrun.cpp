// Command runs through sh.
#include "tests/testsupport/commandrun.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vektest {

// Has sh run the program with its streams redirected to files in scratch, then reads those files
// back into the outcome.
commandoutcome runcommand(std::string const& program, std::filesystem::path const& work,
                          std::filesystem::path const& scratch, std::string const& arguments) {
    std::filesystem::path const out = scratch / "stdout.txt";
    std::filesystem::path const err = scratch / "stderr.txt";
    std::filesystem::path const status = scratch / "status.txt";
    // The last echo runs even when cd or the program fails, so the program's status travels
    // through a file.
    std::string const command = "cd '" + work.string() + "' && " + program + " " + arguments +
                                " >'" + out.string() + "' 2>'" + err.string() +
                                "' </dev/null; echo $? >'" + status.string() + "'";
    commandoutcome result;
    // Non-zero means that the shell or the echo failed, not the program; status then stays -1.
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "the shell failed: " << command;
        return result;
    }
    result.status = std::stoi(readwholefile(status));
    result.out = readwholefile(out);
    result.err = readwholefile(err);
    return result;
}

} // namespace vektest
