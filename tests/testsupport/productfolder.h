// A product folder for tests: a temporary folder registered as "prodpath", built plug-in
// modules linked into its plugins folder, chunk streams written by hand.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/testsupport/standardpath.h"
#include "tests/testsupport/tempfolder.h"
#include "vek/util/filesys.h"
#include "vek/util/littleendian.h"

namespace vektest {

// The product folder is the native folder temp/product, "{prodpath}" its standard form. Only
// for the shared-library test program: it registers the macro in the library's own table.
class productfolder {
  public:
    explicit productfolder(tempfolder const& temp) : temp(temp), root(temp.path() / "product") {
        std::filesystem::create_directories(root);
        vekutil::filesys::addpath("prodpath", standardpath(root, true).c_str());
    }

    std::filesystem::path const& path() const { return root; }
    // The native path of a path below the product folder, "/" separating items in relative; the
    // result has the system's own separators.
    std::filesystem::path native(std::string const& relative) const {
        return (root / relative).make_preferred();
    }
    // "{prodpath}:" and the relative path with ":" for "/".
    static std::string standard(std::string const& relative) {
        std::string path = "{prodpath}:" + relative;
        for (char& c : path) {
            c = c == '/' ? ':' : c;
        }
        return path;
    }

    // Links the built module file into "plugins/" + relative, making the folders on the way.
    void addmodule(char const* built, std::string const& relative) const {
        auto const target = native("plugins/" + relative);
        std::filesystem::create_directories(target.parent_path());
        linkfile(built, target);
    }
    void makefolder(std::string const& relative) const {
        std::filesystem::create_directories(native(relative));
    }
    // Writes bytes to a file below the product folder, making the folders on the way.
    void writefile(std::string const& relative, std::string const& bytes) const {
        temp.writefile("product/" + relative, bytes);
    }
    std::string readfile(std::string const& relative) const {
        return temp.readfile("product/" + relative);
    }
    bool exists(std::string const& relative) const {
        return std::filesystem::exists(native(relative));
    }

  private:
    tempfolder const& temp;
    std::filesystem::path root;
};

// A chunk stream on disk built byte by byte: the magic, then records of id, size and data.
class chunkstream {
  public:
    explicit chunkstream(char const (&magic)[5]) { bytes.append(magic, 4); }

    // A record whose size field is the data's size.
    chunkstream& add(char const (&id)[5], std::string const& data) {
        return add(id, std::uint32_t(data.size()), data);
    }
    // A record with a size field of its own, which may promise more than the data holds.
    chunkstream& add(char const (&id)[5], std::uint32_t size, std::string const& data) {
        bytes.append(id, 4);
        bytes += u32(size);
        bytes += data;
        return *this;
    }
    std::string const& content() const { return bytes; }

    static std::string u16(std::uint16_t v) {
        unsigned char b[2];
        vekutil::le::put16(b, v);
        return std::string(reinterpret_cast<char*>(b), 2);
    }
    static std::string u32(std::uint32_t v) {
        unsigned char b[4];
        vekutil::le::put32(b, v);
        return std::string(reinterpret_cast<char*>(b), 4);
    }
    static std::string f32(float v) {
        unsigned char b[4];
        vekutil::le::putfloat(b, v);
        return std::string(reinterpret_cast<char*>(b), 4);
    }
    // The stored text form: a 32-bit length, then the characters.
    static std::string stored(std::string const& text) {
        return u32(std::uint32_t(text.size())) + text;
    }

  private:
    std::string bytes;
};

// The records of a chunk stream's bytes after the magic: id, declared size and data (the data
// cut at the end of the bytes).
struct streamrecord {
    std::string id;
    std::uint32_t size = 0;
    std::string data;
};

inline std::vector<streamrecord> records(std::string const& stream) {
    std::vector<streamrecord> found;
    std::size_t at = 4;
    while (at + 8 <= stream.size()) {
        streamrecord r;
        r.id = stream.substr(at, 4);
        r.size = vekutil::le::get32(reinterpret_cast<unsigned char const*>(stream.data() + at + 4));
        r.data = stream.substr(at + 8, r.size);
        at += 8 + std::size_t(r.size);
        found.push_back(r);
    }
    return found;
}

} // namespace vektest
