// Locale text services on POSIX systems: ICU collation and character data for the ANSI code
// page named by VEK_CODEPAGE (Windows-1252 by default), C-locale printf and scanf.
#include "vek/platform/textservices.h"

#include <locale.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vek::platform {
namespace {

// Compares, classifies and case-maps byte strings in a configurable code page, and formats and
// scans numbers independently of the process locale. Text calls first fetch the calling thread's
// code page tables, which are rebuilt when the environment names another page. Comparison then
// widens both strings to UTF-16, asks an ICU collator for the user's locale and breaks ties by
// bytes. Results are 1 for less, 2 for equal, 3 for greater and 0 when no comparison was possible.
// The printf and scanf wrappers share none of this and just switch the thread's locale for one
// call.
constexpr char const* defaultcodepage = "windows-1252";

// Bits of codepage::classes. A byte can carry several: 'Q' has alphabit, alphanumericbit and
// upperbit.
enum classbit : unsigned char {
    alphabit = 1,
    alphanumericbit = 2,
    upperbit = 4,
    lowerbit = 8,
    // The first byte of a double-byte character: the byte after it belongs to it.
    leadbit = 16,
};

// One code page: its converter and what each of its 256 byte values stands for.
struct codepage {
    // Kept even after falling back to another page, so that a bad name is not tried again on each
    // call.
    std::string requested; // the name asked for, which may have failed to open
    UConverter* converter = nullptr;
    bool singlebyte = true;
    UChar unicode[256] = {};
    unsigned char lower[256] = {};
    unsigned char upper[256] = {};
    unsigned char classes[256] = {};

    codepage() = default;
    codepage(codepage const&) = delete;
    codepage& operator=(codepage const&) = delete;
    ~codepage() { close(); }

    void close() {
        if (converter != nullptr) {
            ucnv_close(converter);
            converter = nullptr;
        }
    }
};

// The collators of the user's locale: case-sensitive and case-blind.
struct collation {
    // Compared with the environment on each use; a difference reopens both collators.
    std::string locale; // the POSIX name it was opened for
    bool opened = false;
    UCollator* cased = nullptr;
    UCollator* caseblind = nullptr;

    collation() = default;
    collation(collation const&) = delete;
    collation& operator=(collation const&) = delete;
    ~collation() { close(); }

    void close() {
        if (cased != nullptr) {
            ucol_close(cased);
        }
        if (caseblind != nullptr) {
            ucol_close(caseblind);
        }
        cased = caseblind = nullptr;
        opened = false;
    }
};

// Everything is per thread: ICU converters and collators are not shared between threads.
struct services {
    bool built = false;
    codepage page;
    collation order;
    std::vector<UChar> widea, wideb;
    std::string folda, foldb;
};

thread_local services state;

// An unset and an empty variable both mean the default.
char const* codepagename() {
    char const* const name = std::getenv("VEK_CODEPAGE");
    return name != nullptr && name[0] != '\0' ? name : defaultcodepage;
}

// The byte's character, or U+FFFD when the code page gives it none on its own.
UChar32 characterofbyte(UConverter* converter, unsigned char byte, bool& lead) {
    UChar out[4];
    UErrorCode error = U_ZERO_ERROR;
    ucnv_reset(converter);
    char const in = char(byte);
    int32_t const n = ucnv_toUChars(converter, out, 4, &in, 1, &error);
    lead = error == U_TRUNCATED_CHAR_FOUND;
    // More than one UTF-16 unit does not fit a table entry either and counts as no character.
    if (U_FAILURE(error) || n != 1) {
        return 0xFFFD;
    }
    return out[0];
}

// The byte standing for the character, or -1 when the code page has no single byte for it.
int byteofcharacter(UConverter* converter, UChar32 c) {
    if (c > 0xFFFF) {
        return -1;
    }
    UChar const in = UChar(c);
    char out[8];
    UErrorCode error = U_ZERO_ERROR;
    ucnv_reset(converter);
    int32_t const n = ucnv_fromUChars(converter, out, sizeof out, &in, 1, &error);
    if (U_FAILURE(error) || n != 1) {
        return -1;
    }
    return static_cast<unsigned char>(out[0]);
}

// Tries each byte value alone and records its character, classes and case partners. The converter
// must be open.
void buildtables(codepage& page) {
    UConverter* const converter = page.converter;
    UErrorCode error = U_ZERO_ERROR;
    // With the stop callbacks an unmappable byte or character gives an error; by default ICU would
    // put a substitute in its place, which would pass for a real mapping.
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    page.singlebyte = ucnv_getMaxCharSize(converter) == 1;
    for (int b = 0; b < 256; ++b) {
        bool lead = false;
        UChar32 const c = characterofbyte(converter, static_cast<unsigned char>(b), lead);
        page.unicode[b] = UChar(c);
        // Each byte maps to itself first, so lead bytes and unassigned ones pass through the case
        // tables unchanged.
        page.lower[b] = page.upper[b] = static_cast<unsigned char>(b);
        unsigned char classes = lead && !page.singlebyte ? leadbit : 0;
        if (c != 0xFFFD) {
            classes |= u_isalpha(c) ? alphabit : 0;
            classes |= u_isalnum(c) ? alphanumericbit : 0;
            classes |= u_isupper(c) ? upperbit : 0;
            classes |= u_islower(c) ? lowerbit : 0;
            int const lowered = byteofcharacter(converter, u_tolower(c));
            int const uppered = byteofcharacter(converter, u_toupper(c));
            // Falls back to the byte itself when the partner lies outside the page. In
            // Windows-1252, 0xFF has its capital at 0x9F, but the capital of 0xB5 has no byte
            // there, so upper[0xB5] stays 0xB5.
            page.lower[b] = static_cast<unsigned char>(lowered >= 0 ? lowered : b);
            page.upper[b] = static_cast<unsigned char>(uppered >= 0 ? uppered : b);
        }
        page.classes[b] = classes;
    }
    error = U_ZERO_ERROR;
    // Text conversion in widen uses this converter too; there a bad sequence should become a
    // substitute character and not stop the whole string.
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr,
                        &error);
    ucnv_reset(converter);
}

// Returns this thread's tables, rebuilding them when VEK_CODEPAGE has changed since the last call.
// An unknown name leads to the default page, and if that cannot be opened either, to plain Latin-1
// without case or classes.
codepage& currentcodepage() {
    char const* const name = codepagename();
    codepage& page = state.page;
    if (state.built && page.requested == name) {
        return page;
    }
    // The old converter is closed before its pointer is overwritten, or it would leak.
    page.close();
    page.requested = name;
    UErrorCode error = U_ZERO_ERROR;
    page.converter = ucnv_open(name, &error);
    if (U_FAILURE(error)) {
        error = U_ZERO_ERROR;
        page.converter = ucnv_open(defaultcodepage, &error);
    }
    if (U_FAILURE(error)) {
        page.converter = nullptr;
    }
    if (page.converter != nullptr) {
        buildtables(page);
    } else {
        // Without converter data the bytes stand for themselves (Latin-1).
        for (int b = 0; b < 256; ++b) {
            page.unicode[b] = UChar(b);
            page.lower[b] = page.upper[b] = static_cast<unsigned char>(b);
            page.classes[b] = 0;
        }
    }
    state.built = true;
    return page;
}

// The POSIX locale of collation as its variable holds it ("de_DE.UTF-8"), or "".
char const* userlocalevalue() {
    // The POSIX order of precedence; a variable that is set but empty is passed over.
    for (char const* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        char const* const value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            return value;
        }
    }
    return "";
}

// The ICU locale id of a POSIX locale name; "" is the root.
std::string iculocale(char const* posixname) {
    std::string name(posixname);
    // Drops the encoding and modifier: "sv_SE.UTF-8@euro" becomes "sv_SE". A name without either
    // stays whole, and "C.UTF-8" is cut to "C" and so ends as the root.
    name = name.substr(0, name.find_first_of(".@"));
    return name == "C" || name == "POSIX" ? std::string() : name;
}

// Falls back to the root collator when the locale cannot be opened. Null means that this failed
// too; otherwise the caller owns the result.
UCollator* opencollator(std::string const& locale, UColAttributeValue strength) {
    UErrorCode error = U_ZERO_ERROR;
    UCollator* collator = ucol_open(locale.c_str(), &error);
    if (U_FAILURE(error)) {
        error = U_ZERO_ERROR;
        collator = ucol_open("", &error);
    }
    if (U_FAILURE(error)) {
        return nullptr;
    }
    // Hyphen and apostrophe take part in the order as symbols.
    ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &error);
    ucol_setAttribute(collator, UCOL_STRENGTH, strength, &error);
    return collator;
}

UCollator* currentcollator(bool ignorecase) {
    char const* const value = userlocalevalue();
    collation& order = state.order;
    // A null collator is remembered as well: opened is set either way, so a failed opening is not
    // repeated until the locale changes.
    if (!order.opened || order.locale != value) {
        order.close();
        order.locale = value;
        std::string const locale = iculocale(value);
        // Tertiary strength tells case apart; secondary ignores case but still sees accents.
        order.cased = opencollator(locale, UCOL_TERTIARY);
        order.caseblind = opencollator(locale, UCOL_SECONDARY);
        order.opened = true;
    }
    return ignorecase ? order.caseblind : order.cased;
}

// Converts n bytes to UTF-16. Single-byte pages need just a table lookup per byte, others go
// through the converter, and an error there leaves out empty.
void widen(codepage& page, char const* s, unsigned long n, std::vector<UChar>& out) {
    // The null test is needed on its own: the Latin-1 fallback does not touch singlebyte, which
    // may still be false from an earlier page.
    if (page.singlebyte || page.converter == nullptr) {
        out.resize(n);
        for (unsigned long i = 0; i < n; ++i) {
            out[i] = page.unicode[static_cast<unsigned char>(s[i])];
        }
        return;
    }
    out.resize(2 * n + 2);
    UErrorCode error = U_ZERO_ERROR;
    ucnv_reset(page.converter);
    int32_t const got =
        ucnv_toUChars(page.converter, out.data(), int32_t(out.size()), s, int32_t(n), &error);
    out.resize(U_SUCCESS(error) ? std::size_t(got) : 0);
}

// Applies a byte table to n bytes, leaving double-byte characters as they are.
template <typename Put>
void mapbytes(codepage const& page, unsigned char const* table, char const* s, unsigned long n,
              Put put) {
    for (unsigned long i = 0; i < n; ++i) {
        unsigned char const b = static_cast<unsigned char>(s[i]);
        // The second byte may have the code of a letter and must not be mapped. A lead byte at the
        // very end has no partner and goes through the table, which maps it to itself.
        if ((page.classes[b] & leadbit) != 0 && i + 1 < n) {
            put(i, b);
            ++i;
            put(i, static_cast<unsigned char>(s[i]));
            continue;
        }
        put(i, table[b]);
    }
}

void fold(codepage const& page, char const* s, unsigned long n, std::string& out) {
    out.resize(n);
    mapbytes(page, page.lower, s, n, [&](unsigned long i, unsigned char b) { out[i] = char(b); });
}

// Orders by unsigned byte value, then by length: "ab" against "abc" gives 1.
int bytecompare(char const* a, unsigned long alength, char const* b, unsigned long blength) {
    int const c = std::memcmp(a, b, std::min(alength, blength));
    if (c != 0) {
        return c < 0 ? 1 : 3;
    }
    return alength == blength ? 2 : (alength < blength ? 1 : 3);
}

void mapinplace(char* s, unsigned long n, bool toupper) {
    codepage const& page = currentcodepage();
    unsigned char const* const table = toupper ? page.upper : page.lower;
    mapbytes(page, table, s, n, [&](unsigned long i, unsigned char b) { s[i] = char(b); });
}

// Created once, on first use, and shared by the threads for the life of the process, so it is
// never freed. It is 0 if creation failed.
locale_t clocale() {
    static locale_t const c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

// Switches the calling thread to the C locale for its lifetime.
class inclocale {
  public:
    // uselocale returns the locale it replaces, which the destructor puts back. If there is no C
    // locale, previous is 0, nothing is switched and the thread's own locale stays in force.
    inclocale() : previous(clocale() != locale_t(0) ? uselocale(clocale()) : locale_t(0)) {}
    ~inclocale() {
        if (previous != locale_t(0)) {
            uselocale(previous);
        }
    }
    inclocale(inclocale const&) = delete;
    inclocale& operator=(inclocale const&) = delete;

  private:
    locale_t previous;
};

} // namespace

// Strings the collator calls equal can still differ in bytes, because it ignores control
// characters, for example. The byte comparison at the end settles those, so 2 comes back only for
// identical bytes or, with ignorecase, for bytes identical after lowering.
int comparetext(char const* a, unsigned long alength, char const* b, unsigned long blength,
                bool ignorecase) {
    // Answers identical strings without ICU, and therefore also when no collator can be opened.
    if (alength == blength && std::memcmp(a, b, alength) == 0) {
        return 2;
    }
    constexpr unsigned long maxlength = std::numeric_limits<int32_t>::max() / 2;
    if (alength > maxlength || blength > maxlength) {
        return 0;
    }
    codepage& page = currentcodepage();
    UCollator* const collator = currentcollator(ignorecase);
    if (collator == nullptr) {
        return 0;
    }
    widen(page, a, alength, state.widea);
    widen(page, b, blength, state.wideb);
    UCollationResult const order =
        ucol_strcoll(collator, state.widea.data(), int32_t(state.widea.size()), state.wideb.data(),
                     int32_t(state.wideb.size()));
    if (order != UCOL_EQUAL) {
        return order == UCOL_LESS ? 1 : 3;
    }
    if (!ignorecase) {
        return bytecompare(a, alength, b, blength);
    }
    // Folding keeps the length, so alength and blength still hold for the folded copies.
    fold(page, a, alength, state.folda);
    fold(page, b, blength, state.foldb);
    return bytecompare(state.folda.data(), alength, state.foldb.data(), blength);
}

// Tests each byte by itself and stops at the first without the wanted bit. A lead byte has no
// letter bits, so text with a double-byte character gives false. Empty text gives true.
bool allcharsin(charclass cls, char const* s, unsigned long n) {
    if (n == 0) {
        return true;
    }
    unsigned char bit = alphabit;
    switch (cls) {
    case charclass::alpha:
        bit = alphabit;
        break;
    case charclass::alphanumeric:
        bit = alphanumericbit;
        break;
    case charclass::upper:
        bit = upperbit;
        break;
    case charclass::lower:
        bit = lowerbit;
        break;
    }
    codepage const& page = currentcodepage();
    for (unsigned long i = 0; i < n; ++i) {
        if ((page.classes[static_cast<unsigned char>(s[i])] & bit) == 0) {
            return false;
        }
    }
    return true;
}

void lowerchars(char* s, unsigned long n) {
    mapinplace(s, n, false);
}

void upperchars(char* s, unsigned long n) {
    mapinplace(s, n, true);
}

// Returns what vsnprintf returns: the length the whole text would need, so a value of room or more
// means it was cut.
int formatc(char* dest, unsigned long room, char const* format, ...) {
    if (room > 0) {
        // Emptied before the arguments are read, so dest must not be one of them. With room 0 it
        // is not touched.
        dest[0] = '\0';
    }
    std::va_list args;
    va_start(args, format);
    int n = 0;
    {
        // The block limits the C locale to this one call, so the thread has its own back before
        // returning.
        inclocale const c;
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
        inclocale const c;
        n = std::vsscanf(s, format, args);
    }
    va_end(args);
    return n;
}

} // namespace vek::platform
