// Platform layer: locale text services for texts of the ANSI code page, and C-locale numbers.
#pragma once

namespace vek::platform {

// Compares two texts of the ANSI code page (n bytes each, NULs included) by the collation of
// the user's locale, hyphen and apostrophe sorting as symbols. Returns 1 when a sorts before
// b, 2 when they are equal, 3 when a sorts after b, 0 when the comparison cannot be made.
// Case-sensitive, 2 only for identical bytes: ties the collation leaves are broken by byte
// order, so the order is total. With ignorecase, 2 exactly for texts that differ only in case.
int comparetext(char const* a, unsigned long alength, char const* b, unsigned long blength,
                bool ignorecase);

// The character classes of the ANSI code page.
enum class charclass { alpha, alphanumeric, upper, lower };

// True when each of the n characters at s belongs to the class (true for n = 0).
bool allcharsin(charclass cls, char const* s, unsigned long n);

// Case mapping of n characters in place by the ANSI code page; characters without a
// counterpart in the code page stay as they are.
void lowerchars(char* s, unsigned long n);
void upperchars(char* s, unsigned long n);

// snprintf in the C locale, whatever the process locale.
[[gnu::format(printf, 3, 4)]] int formatc(char* dest, unsigned long room, char const* format, ...);

// sscanf in the C locale, whatever the process locale. Returns the fields assigned.
[[gnu::format(scanf, 2, 3)]] int scanc(char const* s, char const* format, ...);

} // namespace vek::platform
