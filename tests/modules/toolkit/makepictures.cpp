// Build step of the toolkit test module: writes the TGA pictures that its resource script names.
#include <cstdio>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<unsigned char>;

// An uncompressed true-colour or grey TGA file; top: the first row of pixels is the top one.
bytes tga(unsigned char type, unsigned width, unsigned height, unsigned char bits, bool top,
          bytes const& pixels) {
    bytes file = {0,
                  0,
                  type,
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  static_cast<unsigned char>(width),
                  static_cast<unsigned char>(width >> 8),
                  static_cast<unsigned char>(height),
                  static_cast<unsigned char>(height >> 8),
                  bits,
                  static_cast<unsigned char>(top ? 0x20 : 0)};
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

bool write(std::string const& path, bytes const& content) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    bool const written = std::fwrite(content.data(), 1, content.size(), out) == content.size();
    return std::fclose(out) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makepictures <folder>\n");
        return 2;
    }
    std::string const folder = argv[1];
    // 3 x 2, stored from the bottom row up: a red top row over a blue bottom row.
    bytes const flag =
        tga(2, 3, 2, 24, false, {255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255});
    // 2 x 2 BGRA from the top: green on the left, grey on the right.
    bytes const square =
        tga(2, 2, 2, 32, true,
            {0, 255, 0, 255, 128, 128, 128, 255, 0, 255, 0, 255, 128, 128, 128, 255});
    // A header announcing 4 x 4 pixels with only one of them present.
    bytes const cut = tga(2, 4, 4, 24, false, {1, 2, 3});
    bool const done = write(folder + "/flag.tga", flag) && write(folder + "/square.tga", square) &&
                      write(folder + "/cut.tga", cut);
    return done ? 0 : 1;
}
