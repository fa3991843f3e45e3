// Composes the command lines of the real-time engine's script.
#include "vek/render/scriptwriter.h"

#include <cstdint>
#include <cstring>

#include "vek/platform/textservices.h"

namespace vek {

namespace {

// Room for any number the formats give: "%f" of the largest double has 316 characters.
constexpr unsigned long numberroom = 330;

} // namespace

scriptwriter::scriptwriter(unsigned long room) : room(room) {
    composed.reserve(room);
}

void scriptwriter::append(char const* s, unsigned long n) {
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
    char number[numberroom];
    vek::platform::formatc(number, sizeof number, "%g", value);
    if (std::strchr(number, 'e') != nullptr) {
        vek::platform::formatc(number, sizeof number, "%f", value);
    }
    return put(number);
}

scriptwriter& scriptwriter::putwhole(float value) {
    char number[numberroom];
    vek::platform::formatc(number, sizeof number, "%.0f", double(value));
    return put(number);
}

scriptwriter& scriptwriter::putid(unsigned long number) {
    char digits[8];
    vek::platform::formatc(digits, sizeof digits, "%u", unsigned(std::uint16_t(number)));
    return put(digits);
}

scriptwriter& scriptwriter::putcount(long number) {
    char digits[24];
    vek::platform::formatc(digits, sizeof digits, "%ld", number);
    return put(digits);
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
    return overrun;
}

char const* scriptwriter::cstring() const {
    return composed.c_str();
}

} // namespace vek
