// The folder of PNG frames.
#include "tools/vek/framefolder.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "plugins/pictures/pngcodec.h"
#include "tools/vek/contactsheet.h"
#include "tools/vek/rendercommand.h"
#include "tools/vek/wholefile.h"

namespace vektool {

namespace {

namespace fs = std::filesystem;

// The frame number a file name frameNNNN.png carries (at least four digits), or 0.
unsigned long framenumber(std::string const& name) {
    std::string const head = "frame";
    std::string const tail = ".png";
    // The shortest name accepted has 13 characters, as in frame0001.png; frame001.png has 12 and
    // gives 0.
    if (name.size() < head.size() + 4 + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0) {
        return 0;
    }
    std::string const digits = name.substr(head.size(), name.size() - head.size() - tail.size());
    // Nine digits reach at most 999999999, which fits a 32-bit unsigned long, so stoul cannot
    // throw for range.
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    return std::stoul(digits);
}

bool writepng(std::string const& path, vekutil::image const& picture, std::string& problem) {
    std::vector<unsigned char> bytes;
    std::string reason;
    // The picture is encoded fully in memory first, so one that fails to encode leaves an earlier
    // file of that name untouched.
    if (!vekpictures::encodepng(picture, bytes, reason) ||
        !writewholefile(path,
                        std::string_view(reinterpret_cast<char const*>(bytes.data()), bytes.size()),
                        reason)) {
        problem = "cannot write '" + path + "': " + reason;
        return false;
    }
    return true;
}

} // namespace

std::string framefolder::framename(unsigned long number) {
    char name[32];
    // Four digits are a minimum, not a limit: 7 gives frame0007.png and 12345 gives
    // frame12345.png.
    std::snprintf(name, sizeof name, "frame%04lu.png", number);
    return name;
}

bool framefolder::open(std::string const& path, unsigned long count, std::string& problem) {
    folder = path;
    frames = count;
    std::error_code error;
    fs::create_directories(folder, error);
    // Success depends on a folder being there afterwards, so one that already existed is accepted.
    if (!fs::is_directory(folder)) {
        problem = "cannot make the output folder '" + folder + "'" +
                  (error ? ": " + error.message() : std::string(": a file of that name is there"));
        return false;
    }
    return true;
}

bool framefolder::write(unsigned long index, vekutil::image const& frame,
                        std::string& problem) const {
    return writepng((fs::path(folder) / framename(index + 1)).string(), frame, problem);
}

bool framefolder::finish(vekutil::image const& sheet, std::string& problem) const {
    // The sheet goes first: when it cannot be written, the frames of an earlier run stay.
    if (!writepng((fs::path(folder) / contactname).string(), sheet, problem)) {
        return false;
    }
    std::error_code error;
    for (fs::directory_entry const& entry : fs::directory_iterator(folder, error)) {
        std::string const name = entry.path().filename().string();
        unsigned long const number = framenumber(name);
        // With 24 frames, frame0025.png goes for its number and frame00007.png because frame 7 is
        // spelled frame0007.png. A number of 0 marks names that are not frames, so the contact
        // sheet and unrelated files stay.
        if (number != 0 && (number > frames || name != framename(number)) &&
            entry.is_regular_file(error)) {
            // A leftover that cannot be removed does not make the run fail.
            fs::remove(entry.path(), error);
        }
    }
    return true;
}

} // namespace vektool
