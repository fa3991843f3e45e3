// Composes the command lines of the real-time engine's script.
#include "vek/render/scriptwriter.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>

namespace vek {

namespace {

// Room for any number the formats give: "%f" of the largest double has 316 characters.
constexpr unsigned long numberroom = 330;
// The digits of "%g" and the decimals of "%f".
constexpr int printdigits = 6;

// The conversions print exactly as printf does in the C locale, whatever the process locale.
template <typename... how> std::string_view printed(char (&room)[numberroom], how... format) {
    // No terminating zero is written, so the length comes from the returned pointer. The view lies
    // in the caller's room and holds until that room is printed into again; a failed conversion
    // gives an empty view, which appends nothing.
    std::to_chars_result const r = std::to_chars(room, room + numberroom, format...);
    return r.ec == std::errc() ? std::string_view(room, std::size_t(r.ptr - room))
                               : std::string_view();
}

} // namespace

scriptwriter::scriptwriter(unsigned long room) : room(room) {
    // append never lets the text grow past room, so this one reservation is enough for the
    // writer's whole life.
    composed.reserve(room);
}

void scriptwriter::append(char const* s, unsigned long n) {
    // A piece is taken whole or not at all, and after one refusal all later ones are refused too,
    // even if they would fit. The text is thus an unbroken beginning of the script, though it may
    // stop within a line.
    if (overrun || composed.size() + n > room) {
        overrun = true;
        return;
    }
    composed.append(s, n);
}

scriptwriter& scriptwriter::put(char const* s) {
    append(s, std::strlen(s));
    return *this;
}

scriptwriter& scriptwriter::putreal(double value) {
    char room[numberroom];
    std::string_view number = printed(room, value, std::chars_format::general, printdigits);
    // 1234567 first prints as 1.23457e+06 and is printed again as 1234567.000000; 0.00001 becomes
    // 0.000010. The second printing reuses the room, so the first view is replaced along with it.
    if (number.find('e') != std::string_view::npos) {
        number = printed(room, value, std::chars_format::fixed, printdigits);
    }
    append(number.data(), number.size());
    return *this;
}

scriptwriter& scriptwriter::putwhole(float value) {
    char room[numberroom];
    std::string_view const number = printed(room, double(value), std::chars_format::fixed, 0);
    append(number.data(), number.size());
    return *this;
}

scriptwriter& scriptwriter::putid(unsigned long number) {
    char room[numberroom];
    // Only the low 16 bits count: 65537 is written as 1.
    std::string_view const digits = printed(room, unsigned(std::uint16_t(number)));
    append(digits.data(), digits.size());
    return *this;
}

scriptwriter& scriptwriter::putcount(long number) {
    char room[numberroom];
    std::string_view const digits = printed(room, number);
    append(digits.data(), digits.size());
    return *this;
}

scriptwriter& scriptwriter::putquoted(vekutil::text const& s, bool marked) {
    return putquoted(s.cstring(), marked);
}

scriptwriter& scriptwriter::putquoted(char const* s, bool marked) {
    put("\"").put(s);
    if (marked) {
        put("/b");
    }
    return put("\"");
}

void scriptwriter::endline() {
    put("\r\n");
}

void scriptwriter::line(char const* s) {
    put(s).endline();
}

void scriptwriter::setline(char const* channel, double value) {
    put("Set(").put(channel).put(",").putreal(value).put(")").endline();
}

unsigned long scriptwriter::length() const {
    return composed.size();
}

bool scriptwriter::cut() const {
    // Nothing resets this, so one check after the last line covers the whole script.
    return overrun;
}

char const* scriptwriter::cstring() const {
    // The buffer belongs to the writer, so the pointer must not be used after the writer is gone.
    return composed.c_str();
}

} // namespace vek
