// The library's string class: single-byte ANSI text with a NUL terminator, owned by value.
#pragma once

#include "vek/longptr.h"

#include "vek/api.h"

namespace vekutil {

// A text owns one buffer of buffersize() bytes holding length() characters and a NUL. The
// buffer never shrinks on assignment; when new content does not fit it is replaced by one of
// exactly the size needed (copying another text takes that text's buffer size), so a text
// built by appending is best given its room first with initsize.
//
// Composing operations (add, +=, the number formats, remove, replace, mid, left, right, read,
// load, loadappend) build their result in a work area of 65,535 bytes per thread and take it
// as a C string: their results hold at most 65,534 characters (longer ones are cut) and end at
// the first embedded NUL.
//
// Out-of-range arguments are clamped, never read or written outside a buffer: a position
// beyond the count stands for the count, a range is cut to the text, a negative start of find
// is 0. Null C strings change nothing (compare gives 0, find -1, replace false). A failed
// allocation leaves the text as it was. Numbers are formatted and parsed in the C locale;
// long and unsigned long at their full width.
class VEK_API text {
  public:
    text();
    text(text const& other);
    text(char const* s);
    text(char ch, unsigned long count);
    text(short value);
    text(unsigned short value);
    text(long value);
    text(unsigned long value);
    text(float value, unsigned long width, unsigned long precision, bool pad);
    // Empty, then load(module, id).
    text(vek::platform::ulongptr module, unsigned long id);
    ~text();

    text& operator=(text const& other);
    text& operator=(char const* s); // null leaves the text unchanged
    text& operator=(char ch);
    text& operator=(short value);
    text& operator=(unsigned short value);
    text& operator=(long value);
    text& operator=(unsigned long value);
    text& operator=(float value); // three decimals, no padding

    unsigned long length() const;
    unsigned long buffersize() const;
    char const* cstring() const; // never null
    char* getbuffer();
    void clear();
    // Drops the content and allocates exactly n bytes (1 when n is 0).
    void initsize(unsigned long n);
    // Count becomes n; the first min(n, count) characters are kept and every byte after them
    // is NUL, so the text reads as a C string whatever a caller writes into getbuffer().
    void setlength(unsigned long n);
    char operator[](unsigned long pos) const; // 0 at or beyond the count
    char getchar(unsigned long pos) const;
    void setchar(unsigned long pos, char ch);

    // Stored form: 32-bit little-endian count, then the characters without terminator.
    // size() is count + 5, one more than write stores.
    unsigned long size();
    unsigned char* write(unsigned char* p);
    // Returns p + 4 + the stored count; more than 65,534 stored characters are cut.
    unsigned char* read(unsigned char* p);

    void set(text const& other);
    void set(char const* s);
    void set(char ch, unsigned long count);
    void set(short value, unsigned long width, bool pad);
    void set(unsigned short value, unsigned long width, bool pad);
    void set(long value, unsigned long width, bool pad);
    void set(unsigned long value, unsigned long width, bool pad);
    void set(float value, unsigned long width, unsigned long precision, bool pad);

    void add(text const& other);
    void add(char const* s);
    void add(char ch, unsigned long count); // appends ch once whatever the count
    void add(short value, unsigned long width, bool pad);
    void add(unsigned short value, unsigned long width, bool pad);
    void add(long value, unsigned long width, bool pad);
    void add(unsigned long value, unsigned long width, bool pad);
    void add(float value, unsigned long width, unsigned long precision, bool pad);

    text const& operator+=(text const& other);
    text const& operator+=(char const* s);
    text const& operator+=(char ch);
    text const& operator+=(short value);
    text const& operator+=(unsigned short value);
    text const& operator+=(long value);
    text const& operator+=(unsigned long value);
    text const& operator+=(float value);

    // count characters from pos; 0, 0 is the whole text, pos at or beyond the count empty.
    text mid(unsigned long pos, unsigned long count) const;
    text left(unsigned long count) const;
    text right(unsigned long count) const;

    // Position of the first match at or after start, or -1 (also for an empty text or needle).
    long find(text const& needle, long start = 0) const;
    long find(char const* needle, long start = 0) const;
    // Position of the last match at or before start, or -1. A start of -1, or one above
    // length - n - 1 (compared unsigned), searches from length - n - 1: a needle that occurs
    // only at the very end is not found. Other negative starts find nothing when the needle is
    // at least as long as the text.
    long findreverse(text const& needle, long start = -1) const;
    long findreverse(char const* needle, long start = -1) const;

    // Inserts before pos (pos beyond the count appends); the buffer becomes exactly the size
    // of the result.
    void insert(unsigned long pos, text const& s);
    void insert(unsigned long pos, char const* s);
    // 0, 0 clears the text; a range reaching past the end is cut there.
    void remove(unsigned long pos, unsigned long count);
    void remove(text const& needle); // the first occurrence
    void remove(char const* needle);
    bool replace(text const& oldtext, text const& newtext); // the first occurrence
    bool replace(char const* oldtext, char const* newtext);

    // Ranges of count characters from start; 0, 0 is the whole text, ranges are cut to it.
    void lower(unsigned long start = 0, unsigned long count = 0);
    void upper(unsigned long start = 0, unsigned long count = 0);

    // True when every character of the range passes (true for an empty range). isinteger
    // takes digits and '-' before the first digit; isfloat also one '.' anywhere.
    bool isalpha(unsigned long start = 0, unsigned long count = 0) const;
    bool isalphanumeric(unsigned long start = 0, unsigned long count = 0) const;
    bool isupper(unsigned long start = 0, unsigned long count = 0) const;
    bool islower(unsigned long start = 0, unsigned long count = 0) const;
    bool isinteger(unsigned long start = 0, unsigned long count = 0) const;
    bool isfloat(unsigned long start = 0, unsigned long count = 0) const;

    // By the user locale's collation: 1 before, 2 equal, 3 after (0 when the comparison fails,
    // as for a null C string). compare gives 2 only for identical bytes; comparenocase gives 2
    // for texts that differ only in case.
    int compare(text const& other) const;
    int compare(char const* other) const;
    int comparenocase(text const& other) const;
    int comparenocase(char const* other) const;
    bool operator==(text const& other) const;
    bool operator==(char const* other) const;
    bool operator!=(text const& other) const;
    bool operator!=(char const* other) const;
    bool operator<(text const& other) const;
    bool operator<(char const* other) const;
    bool operator>(text const& other) const;
    bool operator>(char const* other) const;

    // The leading number as scanf reads it ("12abc" gives 12); 0 when the text does not begin
    // with one (after white space).
    short getshort() const;
    unsigned short getushort() const;
    long getlong() const;
    unsigned long getulong() const;
    float getfloat() const;
    // Characters after the '.' of the value printed by "%g" (0.125 gives 3, 1.5e-05 gives 5).
    static unsigned long getprecision(float value);

    // Localised string resource of a module: id + getlocaleadd() first, then id itself.
    // The text keeps its content when neither yields characters. The offset is added in 32
    // bits; a localised id beyond 65535 names no string.
    void load(vek::platform::ulongptr module, unsigned long id);
    void loadappend(vek::platform::ulongptr module, unsigned long id);

  private:
    struct record;
    record* m;

    void init();
    void cleanup();
    void copy(text const& other);
    void copytstring(char const* s);
};

// The shared empty text that getters return by reference when they have nothing to return.
VEK_API extern text const blank_text;

// Stores id upper-cased when it has exactly two characters; any other length is ignored.
VEK_API void setlocaleid(char const* id);
VEK_API char* getlocaleid();
// Resource id offset of the language id ("DE" 2000, "FR" 4000, ...; 0 for any other).
VEK_API unsigned short getlocaleadd();

} // namespace vekutil
