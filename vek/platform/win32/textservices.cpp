// Locale text services on Windows: the user locale's collation, the ANSI code page's classes and
// case mapping, and numbers in the C locale.
#include "vek/platform/textservices.h"

#include <windows.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace vek::platform {

namespace {

// Compares, classifies and converts text by the system's locale rules, but formats and scans
// numbers by the C locale's. Comparisons return 1, 2 or 3 for less, equal or greater, as
// CompareString does, and 0 on failure; bytecompare() uses the same values to settle what
// collation calls equal. formatc() and scanc() hold a cnumbers object just around the library
// call, so the thread's own locale returns afterwards.
int bytecompare(char const* a, unsigned long alength, char const* b, unsigned long blength) {
    int const order = std::memcmp(a, b, alength < blength ? alength : blength);
    if (order != 0) {
        return order < 0 ? 1 : 3;
    }
    return alength == blength ? 2 : (alength < blength ? 1 : 3);
}

std::string lowered(char const* s, unsigned long n) {
    std::string out(s, n);
    lowerchars(out.data(), n);
    return out;
}

bool inclass(charclass cls, char c) {
    switch (cls) {
    case charclass::alpha:
        return IsCharAlphaA(c);
    case charclass::alphanumeric:
        return IsCharAlphaNumericA(c);
    case charclass::upper:
        return IsCharUpperA(c);
    case charclass::lower:
        return IsCharLowerA(c);
    }
    return false;
}

// Switches this thread to the C locale's numbers for its lifetime.
class cnumbers {
  public:
    // The per-thread mode comes first; otherwise setlocale would change the numbers of other
    // threads too.
    cnumbers() : previousmode(_configthreadlocale(_ENABLE_PER_THREAD_LOCALE)) {
        if (char const* current = std::setlocale(LC_NUMERIC, nullptr)) {
            // Copied, because the next setlocale call may overwrite the string it returned.
            previous = current;
        }
        std::setlocale(LC_NUMERIC, "C");
    }
    ~cnumbers() {
        // The locale is restored while the thread still has its own; only then does the old mode
        // return.
        std::setlocale(LC_NUMERIC, previous.c_str());
        _configthreadlocale(previousmode);
    }
    cnumbers(cnumbers const&) = delete;
    cnumbers& operator=(cnumbers const&) = delete;

  private:
    int previousmode;
    std::string previous = "C";
};

} // namespace

int comparetext(char const* a, unsigned long alength, char const* b, unsigned long blength,
                bool ignorecase) {
    if (alength == blength && std::memcmp(a, b, alength) == 0) {
        return 2;
    }
    // CompareStringA takes int lengths and reads a negative one as "ends at the null", so longer
    // texts fail with 0 unless they are identical.
    constexpr unsigned long maxlength = std::numeric_limits<int>::max();
    if (alength > maxlength || blength > maxlength) {
        return 0;
    }
    DWORD const flags = SORT_STRINGSORT | (ignorecase ? NORM_IGNORECASE : 0);
    int const order = CompareStringA(LOCALE_USER_DEFAULT, flags, a, int(alength), b, int(blength));
    if (order == 0) {
        return 0;
    }
    if (order != CSTR_EQUAL) {
        return order;
    }
    // Collation can call different bytes equal. The byte order then decides, so 2 means identical
    // bytes, or identical lowered bytes when case is ignored: "A" and "a" both become "a" and give
    // 2.
    if (!ignorecase) {
        return bytecompare(a, alength, b, blength);
    }
    std::string const foldeda = lowered(a, alength);
    std::string const foldedb = lowered(b, blength);
    return bytecompare(foldeda.data(), alength, foldedb.data(), blength);
}

bool allcharsin(charclass cls, char const* s, unsigned long n) {
    for (unsigned long i = 0; i < n; ++i) {
        if (!inclass(cls, s[i])) {
            return false;
        }
    }
    // An empty range passes for every class.
    return true;
}

void lowerchars(char* s, unsigned long n) {
    if (n > 0) {
        CharLowerBuffA(s, DWORD(n));
    }
}

void upperchars(char* s, unsigned long n) {
    if (n > 0) {
        CharUpperBuffA(s, DWORD(n));
    }
}

int formatc(char* dest, unsigned long room, char const* format, ...) {
    if (room > 0) {
        dest[0] = '\0';
    }
    std::va_list args;
    va_start(args, format);
    int n = 0;
    {
        cnumbers const c;
        // The result is the full length the text needs, so a value of room or more means that it
        // was cut.
        n = std::vsnprintf(dest, room, format, args);
    }
    va_end(args);
    return n;
}

int scanc(char const* s, char const* format, ...) {
    std::va_list args;
    va_start(args, format);
    int n = 0;
    {
        cnumbers const c;
        n = std::vsscanf(s, format, args);
    }
    va_end(args);
    return n;
}

} // namespace vek::platform
