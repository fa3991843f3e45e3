// A record of calls shared by the test program and the fixture modules it loads.
#include "tests/modules/calllog/calllog.h"

namespace vektest::calllog {

namespace {

// Never destroyed, so that modules released while the process ends can still record.
std::vector<std::string>& log() {
    static auto* const lines = new std::vector<std::string>;
    return *lines;
}

} // namespace

void record(std::string const& line) {
    log().push_back(line);
}

std::vector<std::string> lines() {
    return log();
}

std::vector<std::string> lineswith(std::string const& prefix) {
    std::vector<std::string> found;
    for (std::string const& line : log()) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            found.push_back(line);
        }
    }
    return found;
}

unsigned long count(std::string const& line) {
    unsigned long n = 0;
    for (std::string const& l : log()) {
        n += l == line;
    }
    return n;
}

void clear() {
    log().clear();
}

} // namespace vektest::calllog
