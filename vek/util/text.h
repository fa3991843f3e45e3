// The library's string class: single-byte ANSI text with a NUL terminator, owned by value.
#pragma once

#include "vek/api.h"

namespace vekutil {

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
    text(unsigned long module, unsigned long id);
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
    void initsize(unsigned long n);
    void setlength(unsigned long n);
    char operator[](unsigned long pos) const; // 0 at or beyond the count
    char getchar(unsigned long pos) const;
    void setchar(unsigned long pos, char ch);

    // Stored form: 32-bit little-endian count, then the characters without terminator.
    // size() is count + 5, one more than write stores.
    unsigned long size();
    unsigned char* write(unsigned char* p);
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

    text mid(unsigned long pos, unsigned long count) const;
    text left(unsigned long count) const;
    text right(unsigned long count) const;

    long find(text const& needle, long start) const;
    long find(char const* needle, long start) const;
    long findreverse(text const& needle, long start) const;
    long findreverse(char const* needle, long start) const;

    void insert(unsigned long pos, text const& s);
    void insert(unsigned long pos, char const* s);
    void remove(unsigned long pos, unsigned long count);
    void remove(text const& needle);
    void remove(char const* needle);
    bool replace(text const& oldtext, text const& newtext);
    bool replace(char const* oldtext, char const* newtext);
    void lower(unsigned long start, unsigned long count);
    void upper(unsigned long start, unsigned long count);

    bool isalpha(unsigned long start, unsigned long count) const;
    bool isalphanumeric(unsigned long start, unsigned long count) const;
    bool isupper(unsigned long start, unsigned long count) const;
    bool islower(unsigned long start, unsigned long count) const;
    bool isinteger(unsigned long start, unsigned long count) const;
    bool isfloat(unsigned long start, unsigned long count) const;

    // 1 before, 2 equal, 3 after (0 when the comparison fails).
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

    short getshort() const;
    unsigned short getushort() const;
    long getlong() const;
    unsigned long getulong() const;
    float getfloat() const;
    static unsigned long getprecision(float value);

    // Localised string resource of a module: id + getlocaleadd() first, then id itself.
    // The text keeps its content when neither yields characters.
    void load(unsigned long module, unsigned long id);
    void loadappend(unsigned long module, unsigned long id);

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
