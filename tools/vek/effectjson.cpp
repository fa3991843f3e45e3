// Effect, mesh, image and option files as JSON sources and back, byte for byte.
#include "tools/vek/effectjson.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

#include "tools/vek/chunkjson.h"
#include "tools/vek/chunkscan.h"
#include "tools/vek/jsonerror.h"
#include "tools/vek/jsonfields.h"
#include "tools/vek/wholefile.h"
#include "vek/util/file.h"
#include "vek/util/filesys.h"
#include "vek/util/nativepath.h"

namespace vektool {

namespace {

// Converts chunk files to JSON objects and back, and holds the table that ties a format's name,
// magic and extension together. readchunkfile picks the format by the first four bytes, scans the
// file and then turns it into entries chunk by chunk; sourcetext lays the result out for reading.
// In the other direction readsourcefile parses the text and refuses repeated keys, and
// writechunkfile converts all entries in memory before the first byte is written. The format
// lookups return pointers into this table, so two formats can be compared by address.
sourceformat const formats[] = {
    {"vek effect", "VEKE", ".vek", "effect"},
    {"vek mesh", "VEKO", ".vko", "mesh"},
    {"vek image", "VEKI", ".vki", "image"},
    {"vek options", "OPT2", ".opt", "option defaults"},
};

constexpr std::size_t linewidth = 96;

std::uint32_t magicof(sourceformat const& f) {
    std::uint32_t id = 0;
    toid(f.magic, id);
    return id;
}

std::string lowercase(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return s;
}

bool endswith(std::string const& s, std::string const& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

[[noreturn]] void filefail(std::string const& path, std::string const& message) {
    throw jsonerror(path + ": " + message);
}

// Puts a value on one line with a blank after commas and colons, as in {"a": [1, 2]}, which dump
// without arguments would write with no blanks at all.
std::string compact(json const& v) {
    if (v.is_array()) {
        std::string s = "[";
        for (std::size_t i = 0; i < v.size(); ++i) {
            s += (i == 0 ? "" : ", ") + compact(v[i]);
        }
        return s + "]";
    }
    if (v.is_object()) {
        std::string s = "{";
        bool first = true;
        for (auto const& item : v.items()) {
            // dump quotes the key and escapes what JSON requires.
            s += (first ? "" : ", ") + json(item.key()).dump() + ": " + compact(item.value());
            first = false;
        }
        return s + "}";
    }
    return v.dump();
}

void pretty(json const& v, std::size_t indent, std::size_t used, std::string& out) {
    std::string const flat = compact(v);
    // Scalars and empty containers cannot be broken and stay flat at any length. Others stay flat
    // while indent, key and value fit in linewidth: at indent 4 the prefix "points": with its
    // blank takes 10 characters, which leaves 82 for the value.
    if ((!v.is_structured() || v.empty()) || indent + used + flat.size() <= linewidth) {
        out += flat;
        return;
    }
    std::string const inner(indent + 2, ' ');
    bool const array = v.is_array();
    out += array ? "[\n" : "{\n";
    std::size_t i = 0;
    for (auto const& item : v.items()) {
        out += inner;
        std::size_t prefix = 0;
        if (!array) {
            std::string const key = json(item.key()).dump() + ": ";
            out += key;
            prefix = key.size();
        }
        pretty(item.value(), indent + 2, prefix, out);
        // i is raised inside the test, so of three items the first two (1 and 2 below 3) get a
        // comma and the last does not, as JSON allows no trailing comma.
        out += ++i < v.size() ? ",\n" : "\n";
    }
    out += std::string(indent, ' ') + (array ? "]" : "}");
}

std::uint32_t filemagic(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        filefail(path, "cannot be opened");
    }
    // Unsigned, because a byte from 0x80 up held in a signed char would spread its sign bit over
    // the higher bytes when widened.
    unsigned char bytes[4] = {};
    if (!in.read(reinterpret_cast<char*>(bytes), 4)) {
        filefail(path, "is too short to be a chunk file");
    }
    // The first byte of the file is the lowest: V, E, K, E gives 0x454B4556 on a machine of either
    // byte order.
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

// Line and column (from 1) of a byte position in text.
std::string placeof(std::string const& text, std::size_t position) {
    std::size_t line = 1;
    std::size_t column = 1;
    // The second bound lets a position past the end give the place after the last character. In
    // "a", newline, "bc", position 3 gives 2:2. Columns count bytes, so a two-byte UTF-8 character
    // takes two.
    for (std::size_t i = 0; i < position && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

// The message of a parse error without the library's own prefix.
std::string reasonof(nlohmann::json::parse_error const& e) {
    std::string const what = e.what();
    std::size_t const colon = what.rfind(": ");
    return colon == std::string::npos ? what : what.substr(colon + 2);
}

void appendlittleendian(std::string& bytes, std::uint32_t value) {
    // Shifting instead of copying the memory keeps the output the same on a machine of either byte
    // order: 0x0102 becomes the bytes 02 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) {
        bytes += char((value >> shift) & 0xFF);
    }
}

void writeorfail(std::string const& path, std::string const& bytes) {
    std::string problem;
    if (!writewholefile(path, bytes, problem)) {
        filefail(path, "cannot be written: " + problem);
    }
}

// Where the key appears as an object's key for the nth time (from 1) in the text; the end of
// the text when it is not written plainly.
std::size_t keyposition(std::string const& text, std::string const& key, std::size_t nth) {
    // The key as it stands in quotes. A key the text spells with other escapes is not found this
    // way, which leads to the end of the text.
    std::string const token = json(key).dump();
    for (std::size_t at = text.find(token); at != std::string::npos;
         at = text.find(token, at + 1)) {
        std::size_t const after = text.find_first_not_of(" \t\r\n", at + token.size());
        // A colon after the token tells a key from a string value of the same text. nth is lowered
        // only for real keys, because && stops before it otherwise.
        if (after != std::string::npos && text[after] == ':' && --nth == 0) {
            return at;
        }
    }
    return text.size();
}

// The parsed text; an object that gives a key twice is refused, since only one of the values
// could be used and the other would be lost without a word.
json parseunique(std::string const& text, std::string const& path) {
    // A stack with the keys seen so far in each object still open, the innermost last. It lets two
    // chunks both have a "name" while a second "name" within one chunk is refused.
    std::vector<std::set<std::string>> objects;
    // Counts a key over the whole text, whatever object it is in, because keyposition searches
    // from the start of the text and needs that number to land on the repeated one.
    std::map<std::string, std::size_t> occurrences;
    auto const check = [&](int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start) {
            objects.emplace_back();
        } else if (event == json::parse_event_t::object_end && !objects.empty()) {
            objects.pop_back();
        } else if (event == json::parse_event_t::key && !objects.empty()) {
            std::string const key = parsed.get<std::string>();
            std::size_t const nth = ++occurrences[key];
            if (!objects.back().insert(key).second) {
                filefail(path + ":" + placeof(text, keyposition(text, key, nth)),
                         "the key " + json(key).dump() + " is given twice in one object");
            }
        }
        // True tells the parser to keep the value; false would drop it from the result.
        return true;
    };
    return json::parse(text, check);
}

} // namespace

bool issourcefile(std::string const& path) {
    return endswith(lowercase(path), ".json");
}

sourceformat const* formatbyextension(std::string const& path) {
    std::string const lower = lowercase(path);
    for (sourceformat const& f : formats) {
        if (endswith(lower, f.extension)) {
            return &f;
        }
    }
    return nullptr;
}

sourceformat const* formatbymagic(std::uint32_t magic) {
    for (sourceformat const& f : formats) {
        if (magicof(f) == magic) {
            return &f;
        }
    }
    return nullptr;
}

sourceformat const* formatbyname(std::string const& name) {
    for (sourceformat const& f : formats) {
        if (name == f.name) {
            return &f;
        }
    }
    return nullptr;
}

std::string standardpath(std::string const& path) {
    vekutil::text const system(vekutil::systemform(path).c_str());
    return vekutil::filesys::tostandard(system).cstring();
}

bool ischunkfile(std::string const& path) {
    // A file that cannot be opened or is shorter than four bytes makes filemagic throw, which here
    // simply means no.
    try {
        return formatbymagic(filemagic(path)) != nullptr;
    } catch (jsonerror const&) {
        return false;
    }
}

json readchunkfile(std::string const& path) {
    sourceformat const* format = formatbymagic(filemagic(path));
    if (format == nullptr) {
        filefail(path, "is not an effect, mesh, image or option defaults file");
    }
    std::string problem;
    // Checks the file before any chunk is converted and supplies the reason for the message, which
    // the return codes of readchunk below do not give.
    if (!scanchunkfile(path, magicof(*format), "a chunk", problem)) {
        filefail(path, "is damaged: " + problem);
    }
    vekutil::file f;
    f.create(vekutil::text(standardpath(path).c_str()), magicof(*format), 0);
    if (f.geterror() != 0) {
        filefail(path, "cannot be read");
    }
    json chunks = json::array();
    for (;;) {
        vekutil::chunk c;
        unsigned short const code = f.readchunk(c);
        // 1 is the regular end of the file and 0 a chunk that was read; any other code is a
        // failure. The message counts from 1, so with two chunks already converted it names chunk
        // 3.
        if (code == 1) {
            break;
        }
        if (code != 0) {
            filefail(path, "is damaged: chunk " + std::to_string(chunks.size() + 1) +
                               " cannot be read whole");
        }
        chunks.push_back(chunktojson(c));
    }
    json source = json::object();
    source["format"] = format->name;
    source["chunks"] = chunks;
    return source;
}

void writechunkfile(json const& source, std::string const& sourcename, std::string const& path) {
    sourceformat const* format = nullptr;
    std::vector<vekutil::chunk> chunks;
    // Faults found in here lie in the source, so they are thrown again under sourcename, as in
    // "bad.json: chunks[0].fovy: expected a number". What follows the block concerns the output
    // and is reported under path.
    try {
        jsonfields top(source, "");
        json const& name = top.need("format");
        format = name.is_string() ? formatbyname(name.get<std::string>()) : nullptr;
        if (format == nullptr) {
            fail("format", "expected \"vek effect\", \"vek mesh\", \"vek image\" or "
                           "\"vek options\"");
        }
        json const& entries = top.need("chunks");
        if (!entries.is_array()) {
            fail("chunks", "expected an array of chunks");
        }
        top.finish();
        // Sized first, so that each entry fills its own chunk in place.
        chunks.resize(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            jsontochunk(entries[i], "chunks[" + std::to_string(i) + "]", chunks[i]);
        }
    } catch (jsonerror const& e) {
        filefail(sourcename, e.what());
    }
    sourceformat const* byextension = formatbyextension(path);
    // format is not null at this point, so a path with an unknown extension or none, for which
    // byextension is null, is refused just like one with another format's extension.
    if (byextension != format) {
        // The article follows the first letter: "an effect", "an image", but "a mesh".
        filefail(path,
                 std::string(std::strchr("aeiou", format->what[0]) != nullptr ? "an " : "a ") +
                     format->what + " source becomes a " + format->extension +
                     " file: the name must end in " + format->extension);
    }
    // The layout is the magic, then id, size and data of each chunk with nothing between them. One
    // chunk of 4 bytes makes a file of 4 + 4 + 4 + 4 = 16 bytes.
    std::string bytes;
    appendlittleendian(bytes, magicof(*format));
    for (vekutil::chunk const& c : chunks) {
        appendlittleendian(bytes, c.id);
        appendlittleendian(bytes, c.size);
        // An empty chunk may have no data pointer, and its id and size already describe it in
        // full.
        if (c.size != 0) {
            bytes.append(reinterpret_cast<char const*>(c.data), c.size);
        }
    }
    writeorfail(path, bytes);
}

json readsourcefile(std::string const& path) {
    std::error_code error;
    // Some systems let a folder be opened as a stream and then yield no bytes, which would end in
    // a puzzling syntax error.
    if (std::filesystem::is_directory(path, error)) {
        filefail(path, "is a folder, not a JSON source");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        filefail(path, "cannot be opened");
    }
    // The additional parentheses keep this from being read as the declaration of a function.
    std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        return parseunique(text, path);
    } catch (nlohmann::json::parse_error const& e) {
        // The parser counts bytes from 1 and gives 0 when it has no position, while placeof counts
        // from 0. In a text whose 38th byte is the wrong one, position 37 is looked up.
        filefail(path + ":" + placeof(text, e.byte == 0 ? 0 : e.byte - 1), reasonof(e));
    }
}

std::string sourcetext(json const& source) {
    std::string out;
    pretty(source, 0, 0, out);
    return out + "\n";
}

void writesourcefile(json const& source, std::string const& path) {
    writeorfail(path, sourcetext(source));
}

} // namespace vektool
