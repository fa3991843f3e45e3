// Composes the command lines of the real-time engine's script in a buffer with its room
// reserved up front.
#pragma once

#include <string>

#include "vek/util/text.h"

namespace vek {

// Used by the script builder only; not part of the library's interface. Every line is put
// together field by field and ended by endline (CR LF). The writer holds at most room
// characters: text beyond it is not taken and the writer reports itself cut.
class scriptwriter {
  public:
    explicit scriptwriter(unsigned long room);

    // Literal text.
    scriptwriter& put(char const* s);
    // The value formatted by "%g", or by "%f" when that form shows an exponent.
    scriptwriter& putreal(double value);
    // The value rounded to no decimals, without exponent.
    scriptwriter& putwhole(float value);
    // The number taken modulo 65536, in decimal.
    scriptwriter& putid(unsigned long number);
    scriptwriter& putcount(long number);
    // The text between double quotes, with "/b" before the closing quote when marked.
    scriptwriter& putquoted(vekutil::text const& s, bool marked);
    scriptwriter& putquoted(char const* s, bool marked);
    void endline();

    // Whole lines: the literal, or "Set(" channel "," real ")".
    void line(char const* s);
    void setline(char const* channel, double value);

    unsigned long length() const;
    bool cut() const;
    char const* cstring() const;

  private:
    std::string composed;
    unsigned long room;
    bool overrun = false;

    void append(char const* s, unsigned long n);
};

} // namespace vek
