// Still picture files: the kind told from the data, then the matching reader.
#include "plugins/pictures/picturefile.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "plugins/pictures/jpegcodec.h"
#include "plugins/pictures/pngcodec.h"
#include "vek/util/filesys.h"
#include "vek/util/nativepath.h"
#include "vek/util/tga.h"

namespace vekpictures {

namespace {

// Turns a named still picture file into pixels in memory, and pixels back into a PNG file. Reading
// goes from the standard name to a native path, to the whole file in memory, to a kind, to that
// kind's decoder; TGA alone is read a second time, by name, through the library's own reader. A
// step that fails leaves its reason in problem and ends the read.
bool ispng(std::vector<unsigned char> const& bytes) {
    static unsigned char const signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The size test comes first so that memcmp cannot run past the end of a shorter file.
    return bytes.size() >= 8 && std::memcmp(bytes.data(), signature, 8) == 0;
}

bool isjpeg(std::vector<unsigned char> const& bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// TGA has no signature at its start, so only the name can tell it.
bool hastgaextension(vekutil::text const& name) {
    vekutil::text extension = vekutil::filesys::getextension(name);
    extension.lower();
    return std::strcmp(extension.cstring(), "tga") == 0;
}

} // namespace

bool readbytes(std::string const& native, std::vector<unsigned char>& bytes, std::string& problem) {
    bytes.clear();
    std::error_code error;
    // Opening a folder as a stream succeeds on some systems, so folders are sorted out first. The
    // error_code form does not throw for a missing file; the open below reports that.
    if (std::filesystem::is_directory(native, error)) {
        problem = "it is a folder, not a picture file";
        return false;
    }
    std::ifstream in(native, std::ios::binary);
    if (!in) {
        problem = "the file cannot be opened";
        return false;
    }
    bool failed = false;
    try {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (std::ios_base::failure const&) {
        // The stream buffer throws for a read that fails outright (a device, a folder).
        failed = true;
    }
    // Bytes gathered before the failure are dropped, so the caller gets the whole file or none of
    // it.
    if (failed || in.bad()) {
        bytes.clear();
        problem = "the file cannot be read";
        return false;
    }
    return true;
}

// Content goes before name: a PNG file called x.tga is pngkind. The result is one of the shared
// constants, which lets readpicture compare addresses instead of text.
char const* picturekind(std::vector<unsigned char> const& bytes, vekutil::text const& name) {
    return ispng(bytes)            ? pngkind
           : isjpeg(bytes)         ? jpegkind
           : hastgaextension(name) ? tgakind
                                   : nullptr;
}

bool readpicture(vekutil::text const& name, vekutil::image& target, std::string& problem) {
    target.cleanup();
    std::string native;
    if (!vekutil::nativepath(vekutil::filesys::tosystem(name).cstring(), native)) {
        problem = "the path names no place on this machine";
        return false;
    }
    std::vector<unsigned char> bytes;
    if (!readbytes(native, bytes, problem)) {
        return false;
    }
    char const* const kind = picturekind(bytes, name);
    if (kind == pngkind) {
        return decodepng(bytes.data(), bytes.size(), target, problem);
    }
    if (kind == jpegkind) {
        return decodejpeg(bytes.data(), bytes.size(), target, problem);
    }
    if (kind == nullptr) {
        problem = "not a TGA, PNG or JPEG picture";
        return false;
    }
    // Success without a buffer counts as failure too, and cleanup keeps the promise of an empty
    // target.
    if (!vekutil::readtga(name, &target) || target.buffer == nullptr) {
        target.cleanup();
        problem = "not a readable TGA picture (damaged, cut short, or of a kind not read: "
                  "16-bit colours)";
        return false;
    }
    return true;
}

bool writepngfile(std::string const& native, vekutil::image const& picture, std::string& problem) {
    std::vector<unsigned char> bytes;
    if (!encodepng(picture, bytes, problem)) {
        return false;
    }
    // Encoding is finished before this open truncates the file, so a picture that cannot be
    // encoded leaves an older file as it was.
    std::ofstream out(native, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the buffered bytes, so the check after it also sees late write errors.
    out.close();
    if (!out) {
        problem = "the file cannot be written";
        return false;
    }
    return true;
}

} // namespace vekpictures
