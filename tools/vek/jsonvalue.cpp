// Stored values as JSON values and back: floats to the bit, texts in Windows-1252, hex bytes.
#include "tools/vek/jsonvalue.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vektool {

namespace {

// These three patterns are the ones with names of their own. Both floatvalue and tofloat use them,
// so a change here alters both directions together. A NaN with another sign or payload, such as
// 0xFFC00000, goes through hexword instead and keeps its bits.
constexpr std::uint32_t quietnan = 0x7FC00000u;
constexpr std::uint32_t positiveinfinity = 0x7F800000u;
constexpr std::uint32_t negativeinfinity = 0xFF800000u;

// Characters of the bytes 0x80 to 0x9F; the undefined ones keep their own number.
constexpr char32_t upperhalf[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Three bytes are enough because no caller passes a character above 0x2122, the largest in
// upperhalf. The euro sign 0x20AC becomes E2 82 AC: 2 from the top bits, then 2 and 0x2C in
// six-bit groups.
void appendutf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The inverse of the mapping in textvalue. Characters 0x80 to 0x9F must go through the table: 0x81
// is found at index 1 and gives byte 0x81, but 0x80 is refused because that byte stands for the
// euro sign.
bool bytefor(char32_t c, unsigned char& out) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        out = static_cast<unsigned char>(c);
        return true;
    }
    for (unsigned i = 0; i < 32; ++i) {
        if (upperhalf[i] == c) {
            out = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// The next character of well-formed UTF-8 (the JSON parser has checked it).
char32_t nextchar(std::string const& s, std::size_t& i) {
    unsigned char const b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) {
        return b;
    }
    // The lead byte tells how many bytes follow, and the mask keeps only its payload: 0x1F, 0x0F
    // or 0x07 for one, two or three more. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    char32_t c = b & (0x3F >> more);
    while (more-- > 0 && i < s.size()) {
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return c;
}

int hexdigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Appends to what out already holds, which lets tobytes join several lines. An odd length is
// refused before anything is added, so no byte can straddle two lines; a bad digit later leaves
// the earlier bytes in out.
bool appendhex(std::string const& s, std::vector<unsigned char>& out) {
    if (s.size() % 2 != 0) {
        return false;
    }
    for (std::size_t i = 0; i < s.size(); i += 2) {
        int const high = hexdigit(s[i]);
        int const low = hexdigit(s[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        out.push_back(static_cast<unsigned char>(high << 4 | low));
    }
    return true;
}

std::string hexword(std::uint32_t v) {
    // Two characters of prefix, eight digits and the terminator fill this exactly.
    char buf[11];
    std::snprintf(buf, sizeof buf, "0x%08X", unsigned(v));
    return buf;
}

// Takes exactly the ten characters that hexword writes, with digits of either case. out is set
// only on success.
bool parsehexword(std::string const& s, std::uint32_t& out) {
    if (s.size() != 10 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) {
        return false;
    }
    std::uint32_t v = 0;
    for (std::size_t i = 2; i < s.size(); ++i) {
        int const d = hexdigit(s[i]);
        if (d < 0) {
            return false;
        }
        v = v << 4 | std::uint32_t(d);
    }
    out = v;
    return true;
}

} // namespace

json floatvalue(float value) {
    // Compared as bits because a NaN equals nothing, itself included, and its sign and payload
    // have to survive.
    std::uint32_t const bits = std::bit_cast<std::uint32_t>(value);
    if (!std::isfinite(value)) {
        if (bits == quietnan) {
            return "nan";
        }
        if (bits == positiveinfinity) {
            return "inf";
        }
        if (bits == negativeinfinity) {
            return "-inf";
        }
        return hexword(bits);
    }
    char buf[32];
    // Given a float, to_chars writes the fewest digits that identify that float, so 0.1f gives
    // "0.1" and the JSON shows 0.1 rather than 0.10000000149011612. It adds no terminator, which
    // strtod needs.
    auto const result = std::to_chars(buf, buf + sizeof buf, value);
    *result.ptr = '\0';
    double const shortest = std::strtod(buf, nullptr);
    // Read back through double, as a JSON reader does; the float itself is exact in a double.
    if (std::bit_cast<std::uint32_t>(static_cast<float>(shortest)) == bits) {
        return shortest;
    }
    // Reached when rounding to double and then to float missed the original. The widened value has
    // more digits but converts back exactly.
    return static_cast<double>(value);
}

bool tofloat(json const& value, float& out) {
    if (value.is_number()) {
        out = static_cast<float>(value.get<double>());
        return true;
    }
    if (!value.is_string()) {
        return false;
    }
    // The three names are tried before the hex form. Any other string returns false with out
    // untouched.
    std::string const& s = value.get_ref<std::string const&>();
    std::uint32_t bits = 0;
    if (s == "nan") {
        bits = quietnan;
    } else if (s == "inf") {
        bits = positiveinfinity;
    } else if (s == "-inf") {
        bits = negativeinfinity;
    } else if (!parsehexword(s, bits)) {
        return false;
    }
    out = std::bit_cast<float>(bits);
    return true;
}

json textvalue(std::string const& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        unsigned char const b = static_cast<unsigned char>(ch);
        appendutf8(out, b >= 0x80 && b < 0xA0 ? upperhalf[b - 0x80] : char32_t(b));
    }
    return out;
}

std::string quotedtext(std::string const& bytes) {
    std::string out = "\"";
    for (char ch : bytes) {
        unsigned char const b = static_cast<unsigned char>(ch);
        char32_t const c = b >= 0x80 && b < 0xA0 ? upperhalf[b - 0x80] : char32_t(b);
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(c));
            out += escape;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else {
            appendutf8(out, c);
        }
    }
    return out + "\"";
}

bool totext(std::string const& utf8, std::string& bytes) {
    // Collected apart so that bytes keeps its old content when a character is refused halfway.
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char b = 0;
        if (!bytefor(nextchar(utf8, i), b)) {
            return false;
        }
        out += static_cast<char>(b);
    }
    bytes = out;
    return true;
}

json hexlines(unsigned char const* data, std::size_t size, std::size_t perline) {
    static char const digits[] = "0123456789abcdef";
    json lines = json::array();
    for (std::size_t start = 0; start < size; start += perline) {
        // The last line may be shorter: five bytes at two per line give strings of 4, 4 and 2
        // digits.
        std::size_t const end = std::min(size, start + perline);
        std::string line;
        line.reserve(2 * (end - start));
        for (std::size_t i = start; i < end; ++i) {
            line += digits[data[i] >> 4];
            line += digits[data[i] & 15];
        }
        lines.push_back(line);
    }
    return lines;
}

bool tobytes(json const& value, std::vector<unsigned char>& out) {
    // The old content goes even if the value is then refused, and a failure in a later line leaves
    // the bytes read so far. Use out only after true.
    out.clear();
    if (value.is_string()) {
        return appendhex(value.get_ref<std::string const&>(), out);
    }
    if (!value.is_array()) {
        return false;
    }
    for (json const& line : value) {
        if (!line.is_string() || !appendhex(line.get_ref<std::string const&>(), out)) {
            return false;
        }
    }
    return true;
}

std::string idtext(std::uint32_t id) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        // The lowest byte comes first, so 0x44434241 reads "ABCD". One unsuitable byte turns the
        // whole identifier into hex.
        char const c = static_cast<char>((id >> (8 * i)) & 0xFF);
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
            return hexword(id);
        }
        s += c;
    }
    return s;
}

bool toid(std::string const& text, std::uint32_t& id) {
    // Length alone decides between the two forms, as the hex form has ten characters. Any four
    // bytes are accepted here, even ones that idtext would not show as text.
    if (text.size() == 4) {
        id = 0;
        for (int i = 0; i < 4; ++i) {
            id |= std::uint32_t(static_cast<unsigned char>(text[i])) << (8 * i);
        }
        return true;
    }
    return parsehexword(text, id);
}

} // namespace vektool
