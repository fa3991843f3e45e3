// Video clips made for tests with the ffmpeg command: frames that carry their own number.
#include "plugins/video/testclips.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace vekvideotest {

namespace {

// Makes clips whose frames can be told apart after lossy coding, and reads the numbers back.
// makenumberedclip writes raw RGB frames to a temporary file beside the target and has ffmpeg
// encode it; readnumber samples a decoded picture. Writer and reader both derive the block size
// from the width and this count of bits, so they must change together, and numbers repeat after
// 256 frames.
constexpr int bits = 8;

// Wraps an argument in single quotes for the shell. A quote inside closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(std::string const& argument) {
    std::string result = "'";
    for (char c : argument) {
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

void writenumberedframe(std::ofstream& out, clipspec const& spec, int number) {
    // At a width of 160 a block is 20 pixels square. Number 5 has bits 0 and 2 set, so columns 0
    // to 19 and 40 to 59 are white.
    int const block = spec.width / bits;
    std::string row(std::size_t(spec.width) * 3, char(128));
    for (int y = 0; y < spec.height; ++y) {
        for (int x = 0; x < spec.width; ++x) {
            char value = char(128);
            // The second test keeps columns left over by a width not divisible by 8 grey.
            if (y < block && x / block < bits) {
                value = (number >> (x / block)) & 1 ? char(255) : char(0);
            }
            row[std::size_t(x) * 3] = row[std::size_t(x) * 3 + 1] = row[std::size_t(x) * 3 + 2] =
                value;
        }
        out.write(row.data(), std::streamsize(row.size()));
    }
}

} // namespace

bool runffmpeg(std::vector<std::string> const& arguments) {
    std::string command = "ffmpeg -nostdin -loglevel error -y";
    for (auto const& argument : arguments) {
        command += " " + quoted(argument);
    }
    return std::system(command.c_str()) == 0;
}

bool makenumberedclip(std::filesystem::path const& path, clipspec const& spec) {
    std::filesystem::path const raw = path.string() + ".rgb";
    {
        // The scope closes the stream, so the data is flushed before ffmpeg reads the file.
        std::ofstream out(raw, std::ios::binary);
        for (int number = 0; number < spec.frames; ++number) {
            writenumberedframe(out, spec, number);
        }
        if (!out) {
            return false;
        }
    }
    std::vector<std::string> arguments = {
        "-f",        "rawvideo", "-pix_fmt",
        "rgb24",     "-s",       std::to_string(spec.width) + "x" + std::to_string(spec.height),
        "-r",        spec.rate,  "-i",
        raw.string()};
    arguments.insert(arguments.end(), spec.output.begin(), spec.output.end());
    arguments.push_back(path.string());
    bool const made = runffmpeg(arguments);
    std::filesystem::remove(raw);
    return made;
}

int readnumber(unsigned char const* bgra, std::size_t stride, int width) {
    int const block = width / bits;
    int number = 0;
    for (int bit = 0; bit < bits; ++bit) {
        // Takes the middle of each block, away from edges blurred by compression: for bit 2 at a
        // width of 160, column 50 in row 10.
        unsigned char const* pixel =
            bgra + std::size_t(block / 2) * stride + std::size_t(bit * block + block / 2) * 4;
        int const grey = (pixel[0] + pixel[1] + pixel[2]) / 3;
        // Above 200 is a one and up to 55 a zero. Anything between, such as the mid grey 128,
        // means no numbered block is there.
        if (grey > 200) {
            number |= 1 << bit;
        } else if (grey > 55) {
            return -1;
        }
    }
    return number;
}

int readnumber(vekutil::image const& picture) {
    return readnumber(picture.rowaddress(0), picture.rowbytes, int(picture.width));
}

} // namespace vekvideotest
