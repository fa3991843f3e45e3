// The library's string class, its shared empty text and the process-wide language id.
#include "vek/util/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "vek/platform/textservices.h"
#include "vek/resources/resources.h"
#include "vek/util/littleendian.h"

namespace vekutil {

// Implements an owned, NUL-terminated byte string on a small heap record of count, buffer size and
// buffer pointer. Constructors create the record first and then run the same copying, formatting
// or loading methods that assignments use. Joined, cut, formatted and loaded results are composed
// in the thread's work area and taken over by copytstring, while copy, insert and setlength fill
// heap buffers directly. A replacement buffer is obtained before the old one is freed, which keeps
// the content when allocation fails. The language id is separate, process-wide state that shifts
// the resource ids tried by the load methods.
struct text::record {
    std::uint32_t count;
    std::uint32_t size;
    char* buffer;
};

namespace {

// Composing operations build their result here before taking it as a C string.
constexpr std::size_t workroom = 65535;
constexpr std::size_t maxcomposed = workroom - 1;
// The next composing operation on the same thread overwrites this, so a result must be copied into
// a text before another such call.
thread_local char workarea[workroom];

// cstring returns this when a text has no buffer, so readers such as insert, which copies the tail
// with its NUL, still have one readable byte.
char const emptycstring[1] = {'\0'};
// EN has no entry in the offset table, so the initial offset is 0. setlocaleid writes only the
// first two bytes, which keeps the NUL that strcmp needs.
char localeid[3] = {'E', 'N', '\0'};

// The record stores sizes in 32 bits, so a larger buffer could not be described by it.
constexpr std::uint64_t maxbuffer = std::numeric_limits<std::uint32_t>::max();

// Returns null instead of throwing, for a size out of range as well as for lack of memory; callers
// test for it before they touch the record. The parameter is 64 bits wide so that a caller's count
// + 1 arrives without wrapping. The bytes are not initialised.
char* allocate(std::uint64_t n) {
    if (n == 0 || n > maxbuffer) {
        return nullptr;
    }
    return new (std::nothrow) char[n];
}

// Printf widths and precisions stay within what the work area can hold.
int fieldsize(unsigned long n) {
    // A * in a printf format takes an int. Capping before the cast keeps a huge value from turning
    // negative, which printf would read as left alignment for a width.
    return int(std::min<unsigned long>(n, maxcomposed));
}

// Appends n bytes at the end of the work area's first `used` bytes, as many as fit.
std::size_t putinwork(std::size_t used, char const* s, std::size_t n) {
    // Callers pass a used that came from this function or is 0, so it never exceeds maxcomposed
    // and the subtraction cannot wrap. With 65,530 bytes used and n of 10, four are taken and
    // 65,534 is returned, leaving one byte for the NUL that the caller writes.
    std::size_t const taken = std::min(n, maxcomposed - used);
    if (taken > 0) {
        std::memcpy(workarea + used, s, taken);
    }
    return used + taken;
}

// Clamps a range of a text of count characters; 0, 0 stands for the whole text.
struct span {
    unsigned long start;
    unsigned long count;
};

// For a total of 5, the range 3, 10 becomes 3, 2 and the range 9, 1 becomes 5, 0. Only the pair 0,
// 0 means everything: 2, 0 stays an empty range.
span clamprange(unsigned long start, unsigned long count, unsigned long total) {
    if (start == 0 && count == 0) {
        return {0, total};
    }
    // The start is cut first, so total - start below cannot wrap.
    start = std::min(start, total);
    return {start, std::min(count, total - start)};
}

bool isdecimaldigit(char c) {
    return c >= '0' && c <= '9';
}

// Checks characters only and converts nothing. A minus is accepted until the first digit, so -12
// passes and 1-2 fails; a range without any digit can pass too, the empty one included.
bool isnumberform(char const* s, unsigned long n, bool allowpoint) {
    bool seendigit = false;
    bool seenpoint = false;
    for (unsigned long i = 0; i < n; ++i) {
        char const c = s[i];
        if (isdecimaldigit(c)) {
            seendigit = true;
        } else if (c == '-' && !seendigit) {
        } else if (c == '.' && allowpoint && !seenpoint) {
            seenpoint = true;
        } else {
            return false;
        }
    }
    return true;
}

struct localeoffset {
    char id[3];
    unsigned short offset;
};

// An offset moves a base id into the language's own block: id 100 is looked up as 4100 under FR.
constexpr localeoffset localeoffsets[] = {
    {"DE", 2000},  {"FR", 4000},  {"NL", 6000},  {"IT", 8000},  {"ES", 10000},
    {"PG", 12000}, {"JP", 14000}, {"KR", 18000}, {"CN", 20000}, {"TW", 22000},
};

// String ids are 16-bit: a localised id beyond that range names no string.
constexpr std::uint32_t maxstringid = 0xFFFF;

// Looks up the localised string first, then the base string, into dest; returns the length.
unsigned long loadlocalised(vek::platform::ulongptr module, unsigned long id, char* dest,
                            unsigned long room) {
    // Under CN, id 60000 becomes 80000, which is above maxstringid, so only the base id is tried.
    std::uint32_t const localised = std::uint32_t(id) + getlocaleadd();
    unsigned long got = 0;
    if (localised <= maxstringid) {
        got = vek::platform::loadstring(module, localised, dest, room);
    }
    if (got == 0) {
        got = vek::platform::loadstring(module, id, dest, room);
    }
    return got;
}

} // namespace

text const blank_text;

// Construction, destruction and assignment.

text::text() {
    init();
}

text::text(text const& other) {
    // The record must exist before copy, which reads its size and buffer. If the copy cannot
    // allocate, the new text simply stays empty.
    init();
    copy(other);
}

text::text(char const* s) {
    init();
    // A null pointer leaves the empty text that init made.
    copytstring(s);
}

text::text(char ch, unsigned long count) {
    init();
    set(ch, count);
}

text::text(short value) {
    // With width 0 the zero-padding format adds nothing, so the text holds just the digits and any
    // sign.
    init();
    set(value, 0, true);
}

text::text(unsigned short value) {
    init();
    set(value, 0, true);
}

text::text(long value) {
    init();
    set(value, 0, true);
}

text::text(unsigned long value) {
    init();
    set(value, 0, true);
}

text::text(float value, unsigned long width, unsigned long precision, bool pad) {
    init();
    set(value, width, precision, pad);
}

text::text(vek::platform::ulongptr module, unsigned long id) {
    init();
    load(module, id);
}

text::~text() {
    cleanup();
}

// NOLINTNEXTLINE(bugprone-unhandled-self-assignment): copy() does nothing for itself.
text& text::operator=(text const& other) {
    copy(other);
    return *this;
}

text& text::operator=(char const* s) {
    copytstring(s);
    return *this;
}

text& text::operator=(char ch) {
    set(ch, 1);
    return *this;
}

text& text::operator=(short value) {
    set(value, 0, true);
    return *this;
}

text& text::operator=(unsigned short value) {
    set(value, 0, true);
    return *this;
}

text& text::operator=(long value) {
    set(value, 0, true);
    return *this;
}

text& text::operator=(unsigned long value) {
    set(value, 0, true);
    return *this;
}

text& text::operator=(float value) {
    set(value, 0, 3, false);
    return *this;
}

// The record.

void text::init() {
    // The buffer may come back null. Size then stays 0, and since content needs at least one byte
    // for its NUL, the next store finds the room too small and allocates again.
    m = new record{0, 0, allocate(1)};
    if (m->buffer != nullptr) {
        m->buffer[0] = '\0';
        m->size = 1;
    }
}

void text::cleanup() {
    delete[] m->buffer;
    delete m;
}

void text::copy(text const& other) {
    if (&other == this) {
        return;
    }
    std::uint32_t const n = other.m->count;
    // The sum is made in 64 bits so that it cannot wrap to 0 and pass as fitting.
    if (m->size < std::uint64_t(n) + 1) {
        // Reserved room travels with the copy: 3 characters held in a 100-byte buffer give a
        // target that has to grow 100 bytes, not 4.
        std::uint32_t const size = std::max<std::uint32_t>(other.m->size, n + 1);
        char* const buffer = allocate(size);
        if (buffer == nullptr) {
            return;
        }
        delete[] m->buffer;
        m->buffer = buffer;
        m->size = size;
    }
    if (other.m->buffer != nullptr) {
        // The extra byte brings the source's NUL along.
        std::memcpy(m->buffer, other.m->buffer, std::size_t(n) + 1);
    } else {
        m->buffer[0] = '\0';
    }
    m->count = n;
}

// Composed results enter the text here. The length is measured with strlen, so anything after an
// embedded NUL is dropped.
void text::copytstring(char const* s) {
    if (s == nullptr) {
        return;
    }
    std::size_t const n = std::strlen(s);
    if (m->size < n + 1) {
        char* const buffer = allocate(n + 1);
        if (buffer == nullptr) {
            return;
        }
        // Copied before the old buffer is freed, because s may point into that buffer.
        std::memcpy(buffer, s, n + 1);
        delete[] m->buffer;
        m->buffer = buffer;
        m->size = std::uint32_t(n + 1);
    } else {
        // memmove, because s may be a tail of this same buffer and overlap the destination.
        std::memmove(m->buffer, s, n + 1);
    }
    m->count = std::uint32_t(n);
}

// Storage and access.

unsigned long text::length() const {
    return m->count;
}

unsigned long text::buffersize() const {
    return m->size;
}

char const* text::cstring() const {
    return m->buffer != nullptr ? m->buffer : emptycstring;
}

// May be null if the first allocation failed. Writing through the pointer does not change the
// count, and the pointer is dead once an operation replaces the buffer.
char* text::getbuffer() {
    return m->buffer;
}

// Keeps the buffer and its size, so room reserved with initsize survives.
void text::clear() {
    m->count = 0;
    if (m->buffer != nullptr) {
        m->buffer[0] = '\0';
    }
}

// n includes the NUL: initsize(100) leaves room for 99 characters before an assignment has to
// reallocate.
void text::initsize(unsigned long n) {
    char* const buffer = allocate(std::max<unsigned long>(n, 1));
    if (buffer == nullptr) {
        return;
    }
    buffer[0] = '\0';
    delete[] m->buffer;
    m->buffer = buffer;
    m->count = 0;
    m->size = std::uint32_t(std::max<unsigned long>(n, 1));
}

// Allocates a new buffer even when n shrinks or stays the same, so a pointer taken earlier from
// getbuffer is no longer valid. On "hello", n of 3 gives "hel" in 4 bytes; n of 8 gives a count of
// 8 whose last three characters are NUL.
void text::setlength(unsigned long n) {
    char* const buffer = allocate(std::uint64_t(n) + 1);
    if (buffer == nullptr) {
        return;
    }
    std::uint32_t const kept = std::min<std::uint64_t>(n, m->count);
    if (kept > 0) {
        std::memcpy(buffer, m->buffer, kept);
    }
    // Zeroed beyond the kept characters: the text reads as a C string whatever the caller
    // writes.
    std::memset(buffer + kept, 0, std::size_t(n) + 1 - kept);
    delete[] m->buffer;
    m->buffer = buffer;
    m->count = std::uint32_t(n);
    m->size = std::uint32_t(n + 1);
}

char text::operator[](unsigned long pos) const {
    return getchar(pos);
}

char text::getchar(unsigned long pos) const {
    // The bound also covers a text without a buffer, since its count is 0.
    return pos < m->count ? m->buffer[pos] : '\0';
}

// Storing a NUL here leaves the count as it was, so length() and strlen of the C string then
// differ.
void text::setchar(unsigned long pos, char ch) {
    if (pos < m->count) {
        m->buffer[pos] = ch;
    }
}

// Stored form.

unsigned long text::size() {
    return m->count + 5ul;
}

// The caller provides count + 4 bytes at p. "abc" is stored as 3, 0, 0, 0, a, b, c, and the result
// is p + 7.
unsigned char* text::write(unsigned char* p) {
    le::put32(p, m->count);
    if (m->count > 0) {
        std::memcpy(p + 4, m->buffer, m->count);
    }
    return p + 4 + m->count;
}

unsigned char* text::read(unsigned char* p) {
    std::uint32_t const n = le::get32(p);
    std::size_t const used = putinwork(0, reinterpret_cast<char const*>(p + 4), n);
    workarea[used] = '\0';
    copytstring(workarea);
    // Steps over the whole stored text even when it was cut, so the next field is read from the
    // right place: a stored count of 70,000 keeps at most 65,534 characters but returns p +
    // 70,004.
    return p + 4 + n;
}

// Setting.

void text::set(text const& other) {
    copy(other);
}

void text::set(char const* s) {
    copytstring(s);
}

void text::set(char ch, unsigned long count) {
    // After this block the buffer is never null: a missing one has size 0, which is too small even
    // for a count of 0.
    if (m->size < std::uint64_t(count) + 1) {
        char* const buffer = allocate(std::uint64_t(count) + 1);
        if (buffer == nullptr) {
            return;
        }
        delete[] m->buffer;
        m->buffer = buffer;
        m->size = std::uint32_t(count + 1);
    }
    std::memset(m->buffer, ch, count);
    m->buffer[count] = '\0';
    m->count = std::uint32_t(count);
}

void text::set(short value, unsigned long width, bool pad) {
    // The value 7 with width 3 gives "007" when pad is true and two spaces followed by 7 when it
    // is false.
    vek::platform::formatc(workarea, workroom, pad ? "%0*d" : "%*d", fieldsize(width), value);
    copytstring(workarea);
}

void text::set(unsigned short value, unsigned long width, bool pad) {
    // An unsigned short is promoted to int when passed, so %d prints 65535 as such and not as a
    // negative number.
    vek::platform::formatc(workarea, workroom, pad ? "%0*d" : "%*d", fieldsize(width), value);
    copytstring(workarea);
}

void text::set(long value, unsigned long width, bool pad) {
    vek::platform::formatc(workarea, workroom, pad ? "%0*ld" : "%*ld", fieldsize(width), value);
    copytstring(workarea);
}

void text::set(unsigned long value, unsigned long width, bool pad) {
    vek::platform::formatc(workarea, workroom, pad ? "%0*lu" : "%*lu", fieldsize(width), value);
    copytstring(workarea);
}

void text::set(float value, unsigned long width, unsigned long precision, bool pad) {
    // The value 3.14159 with width 8 and precision 2 gives "00003.14" when padded; the width
    // counts the point and the decimals.
    vek::platform::formatc(workarea, workroom, pad ? "%0*.*f" : "%*.*f", fieldsize(width),
                           fieldsize(precision), double(value));
    copytstring(workarea);
}

// Appending.

void text::add(text const& other) {
    // Returning early also spares this text the trip through the work area, which would cut it at
    // an embedded NUL or at the length limit.
    if (other.m->count == 0) {
        return;
    }
    // Both parts are in the work area before this text's buffer is written, so other may be this
    // text: "ab" added to itself gives "abab".
    std::size_t used = putinwork(0, cstring(), m->count);
    used = putinwork(used, other.cstring(), other.m->count);
    workarea[used] = '\0';
    copytstring(workarea);
}

void text::add(char const* s) {
    if (s == nullptr || s[0] == '\0') {
        return;
    }
    std::size_t used = putinwork(0, cstring(), m->count);
    used = putinwork(used, s, std::strlen(s));
    workarea[used] = '\0';
    copytstring(workarea);
}

void text::add(char ch, unsigned long) {
    std::size_t used = putinwork(0, cstring(), m->count);
    used = putinwork(used, &ch, 1);
    workarea[used] = '\0';
    copytstring(workarea);
}

void text::add(short value, unsigned long width, bool pad) {
    if (m->count == 0) {
        set(value, width, pad);
        return;
    }
    // The present content goes through %s and so ends at its first NUL. It is read from the text's
    // own buffer, not from the work area being written. "ab" plus 7 with width 3 and pad gives
    // "ab007".
    vek::platform::formatc(workarea, workroom, pad ? "%s%0*d" : "%s%*d", cstring(),
                           fieldsize(width), value);
    copytstring(workarea);
}

void text::add(unsigned short value, unsigned long width, bool pad) {
    if (m->count == 0) {
        set(value, width, pad);
        return;
    }
    vek::platform::formatc(workarea, workroom, pad ? "%s%0*u" : "%s%*u", cstring(),
                           fieldsize(width), unsigned(value));
    copytstring(workarea);
}

void text::add(long value, unsigned long width, bool pad) {
    if (m->count == 0) {
        set(value, width, pad);
        return;
    }
    vek::platform::formatc(workarea, workroom, pad ? "%s%0*ld" : "%s%*ld", cstring(),
                           fieldsize(width), value);
    copytstring(workarea);
}

void text::add(unsigned long value, unsigned long width, bool pad) {
    if (m->count == 0) {
        set(value, width, pad);
        return;
    }
    vek::platform::formatc(workarea, workroom, pad ? "%s%0*lu" : "%s%*lu", cstring(),
                           fieldsize(width), value);
    copytstring(workarea);
}

void text::add(float value, unsigned long width, unsigned long precision, bool pad) {
    if (m->count == 0) {
        set(value, width, precision, pad);
        return;
    }
    vek::platform::formatc(workarea, workroom, pad ? "%s%0*.*f" : "%s%*.*f", cstring(),
                           fieldsize(width), fieldsize(precision), double(value));
    copytstring(workarea);
}

text const& text::operator+=(text const& other) {
    add(other);
    return *this;
}

text const& text::operator+=(char const* s) {
    add(s);
    return *this;
}

text const& text::operator+=(char ch) {
    add(ch, 1);
    return *this;
}

text const& text::operator+=(short value) {
    add(value, 0, true);
    return *this;
}

text const& text::operator+=(unsigned short value) {
    add(value, 0, true);
    return *this;
}

text const& text::operator+=(long value) {
    add(value, 0, true);
    return *this;
}

text const& text::operator+=(unsigned long value) {
    add(value, 0, true);
    return *this;
}

text const& text::operator+=(float value) {
    // Matches the assignment from float: "x=" followed by 2.5 gives "x=2.500".
    add(value, 0, 3, false);
    return *this;
}

// Pieces.

text text::mid(unsigned long pos, unsigned long count) const {
    if (pos == 0 && count == 0) {
        count = m->count;
    }
    text piece;
    // Tested before the subtraction below, which would wrap for a position past the end. It also
    // guarantees a non-null buffer from here on.
    if (pos >= m->count) {
        return piece;
    }
    // For "hello", position 2 and count 10 are cut to the 3 characters "llo".
    count = std::min<unsigned long>(count, m->count - pos);
    std::size_t const used = putinwork(0, m->buffer + pos, count);
    workarea[used] = '\0';
    piece.copytstring(workarea);
    return piece;
}

text text::left(unsigned long count) const {
    // mid reads 0, 0 as the whole text, so a count of zero has to be answered before calling it.
    if (count == 0) {
        return text();
    }
    return mid(0, std::min<unsigned long>(count, m->count));
}

text text::right(unsigned long count) const {
    if (count == 0) {
        return text();
    }
    count = std::min<unsigned long>(count, m->count);
    // For "hello" and a count of 2 this is mid(3, 2), giving "lo". On an empty text it becomes
    // mid(0, 0), which is still empty.
    return mid(m->count - count, count);
}

// Search. The locale comparison reports equality only for identical bytes, so a window
// matches exactly when its bytes are the needle's.

namespace {

bool windowmatches(char const* hay, unsigned long count, long pos, char const* needle,
                   unsigned long n) {
    // The 64-bit sum keeps a large position plus n from wrapping below count.
    if (pos < 0 || std::uint64_t(pos) + n > count) {
        return false;
    }
    return std::memcmp(hay + pos, needle, n) == 0;
}

long findforward(char const* hay, unsigned long count, char const* needle, unsigned long n,
                 long start) {
    if (count == 0 || n == 0 || n > count) {
        return -1;
    }
    // n is at most count here, so this cannot wrap. For "banana" and "na" it is 4, the last
    // position where the needle fits; a start of 3 then finds the match at 4.
    long const last = long(count - n);
    for (long pos = std::max(start, 0L); pos <= last; ++pos) {
        if (windowmatches(hay, count, pos, needle, n)) {
            return pos;
        }
    }
    return -1;
}

long findbackward(char const* hay, unsigned long count, char const* needle, unsigned long n,
                  long start) {
    if (count == 0 || n == 0) {
        return -1;
    }
    // The search keeps the 32-bit start rules: -1 or a start above the last window start
    // (compared unsigned) means the last window start, which is one short of the end.
    std::int64_t const last = std::int64_t(count) - std::int64_t(n) - 1;
    // Limits the start to 32 bits, so that the unsigned comparison below sees a wide negative
    // value as a huge one instead of its low bits.
    std::int64_t from = std::clamp<std::int64_t>(start, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max());
    // When the needle is as long as the text, last is -1 and converts to the largest unsigned
    // value, so a start of 0 is kept and the single window is tested, while a start of -1 runs no
    // step of the loop.
    if (from == -1 || std::uint32_t(from) > std::uint32_t(last)) {
        from = last;
    }
    // Windows starting beyond count - n reach past the end and cannot match.
    from = std::min<std::int64_t>(from, std::int64_t(count) - std::int64_t(n));
    for (std::int64_t pos = from; pos >= 0; --pos) {
        if (windowmatches(hay, count, long(pos), needle, n)) {
            return long(pos);
        }
    }
    return -1;
}

} // namespace

// Uses the stored counts, so it searches across embedded NULs on both sides; the C string form
// measures its needle with strlen.
long text::find(text const& needle, long start) const {
    return findforward(cstring(), m->count, needle.cstring(), needle.m->count, start);
}

long text::find(char const* needle, long start) const {
    if (needle == nullptr) {
        return -1;
    }
    return findforward(cstring(), m->count, needle, std::strlen(needle), start);
}

long text::findreverse(text const& needle, long start) const {
    return findbackward(cstring(), m->count, needle.cstring(), needle.m->count, start);
}

long text::findreverse(char const* needle, long start) const {
    if (needle == nullptr) {
        return -1;
    }
    return findbackward(cstring(), m->count, needle, std::strlen(needle), start);
}

// Editing.

void text::insert(unsigned long pos, text const& s) {
    unsigned long const n = s.m->count;
    pos = std::min<unsigned long>(pos, m->count);
    // The result is built on the heap, so insert is not held to the work area's length limit.
    char* const buffer = allocate(std::uint64_t(m->count) + n + 1);
    if (buffer == nullptr) {
        return;
    }
    char const* const old = cstring();
    std::memcpy(buffer, old, pos);
    if (n > 0) {
        // s may be this text itself: the old buffer stays alive and unchanged until both parts and
        // the tail have been copied.
        std::memcpy(buffer + pos, s.cstring(), n);
    }
    // The one extra byte is the terminating NUL, taken from the old buffer or from the shared
    // empty C string.
    std::memcpy(buffer + pos + n, old + pos, m->count - pos + 1);
    delete[] m->buffer;
    m->buffer = buffer;
    m->count += std::uint32_t(n);
    m->size = m->count + 1;
}

void text::insert(unsigned long pos, char const* s) {
    if (s == nullptr) {
        return;
    }
    std::size_t const n = std::strlen(s);
    pos = std::min<unsigned long>(pos, m->count);
    char* const buffer = allocate(std::uint64_t(m->count) + n + 1);
    if (buffer == nullptr) {
        return;
    }
    char const* const old = cstring();
    std::memcpy(buffer, old, pos);
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): the tail below brings the NUL.
    std::memcpy(buffer + pos, s, n);
    std::memcpy(buffer + pos + n, old + pos, m->count - pos + 1);
    delete[] m->buffer;
    m->buffer = buffer;
    m->count += std::uint32_t(n);
    m->size = m->count + 1;
}

void text::remove(unsigned long pos, unsigned long count) {
    if (pos == 0 && count == 0) {
        clear();
        return;
    }
    pos = std::min<unsigned long>(pos, m->count);
    // Position is already cut, so the subtraction is safe from wrapping. For "abcdef", position 2
    // and count 3 keep "ab" and "f", giving "abf"; a count of 10 gives "ab".
    count = std::min<unsigned long>(count, m->count - pos);
    std::size_t used = putinwork(0, cstring(), pos);
    used = putinwork(used, cstring() + pos + count, m->count - pos - count);
    workarea[used] = '\0';
    copytstring(workarea);
}

void text::remove(text const& needle) {
    long const pos = find(needle, 0);
    if (pos >= 0) {
        // find reports no match for an empty needle, so the count is at least 1 here and a match
        // at position 0 cannot turn into the 0, 0 call that clears the text.
        remove(static_cast<unsigned long>(pos), needle.m->count);
    }
}

void text::remove(char const* needle) {
    long const pos = find(needle, 0);
    if (pos >= 0) {
        remove(static_cast<unsigned long>(pos), std::strlen(needle));
    }
}

bool text::replace(text const& oldtext, text const& newtext) {
    long const pos = find(oldtext, 0);
    if (pos < 0) {
        return false;
    }
    remove(static_cast<unsigned long>(pos), oldtext.m->count);
    // After the removal pos marks the join: replacing "-" with "+" in "a-b" leaves "ab" with pos
    // 1, then gives "a+b". A match at the end leaves pos equal to the count, and insert appends.
    insert(static_cast<unsigned long>(pos), newtext);
    return true;
}

bool text::replace(char const* oldtext, char const* newtext) {
    long const pos = find(oldtext, 0);
    if (pos < 0) {
        return false;
    }
    remove(static_cast<unsigned long>(pos), std::strlen(oldtext));
    insert(static_cast<unsigned long>(pos), newtext);
    return true;
}

void text::lower(unsigned long start, unsigned long count) {
    span const r = clamprange(start, count, m->count);
    // An empty range is skipped, which also keeps a null buffer from being passed on. The
    // characters are changed in place and the count stays.
    if (r.count > 0) {
        vek::platform::lowerchars(m->buffer + r.start, r.count);
    }
}

void text::upper(unsigned long start, unsigned long count) {
    span const r = clamprange(start, count, m->count);
    if (r.count > 0) {
        vek::platform::upperchars(m->buffer + r.start, r.count);
    }
}

// Tests and comparisons.

bool text::isalpha(unsigned long start, unsigned long count) const {
    span const r = clamprange(start, count, m->count);
    // The start is at most the count, so the pointer reaches no further than the NUL.
    return vek::platform::allcharsin(vek::platform::charclass::alpha, cstring() + r.start, r.count);
}

bool text::isalphanumeric(unsigned long start, unsigned long count) const {
    span const r = clamprange(start, count, m->count);
    return vek::platform::allcharsin(vek::platform::charclass::alphanumeric, cstring() + r.start,
                                     r.count);
}

bool text::isupper(unsigned long start, unsigned long count) const {
    span const r = clamprange(start, count, m->count);
    return vek::platform::allcharsin(vek::platform::charclass::upper, cstring() + r.start, r.count);
}

bool text::islower(unsigned long start, unsigned long count) const {
    span const r = clamprange(start, count, m->count);
    return vek::platform::allcharsin(vek::platform::charclass::lower, cstring() + r.start, r.count);
}

bool text::isinteger(unsigned long start, unsigned long count) const {
    span const r = clamprange(start, count, m->count);
    return isnumberform(cstring() + r.start, r.count, false);
}

bool text::isfloat(unsigned long start, unsigned long count) const {
    span const r = clamprange(start, count, m->count);
    return isnumberform(cstring() + r.start, r.count, true);
}

int text::compare(text const& other) const {
    // Going through the C string means both sides are compared only up to their first NUL, even
    // where a count says more.
    return compare(other.cstring());
}

int text::compare(char const* other) const {
    if (other == nullptr) {
        return 0;
    }
    char const* const self = cstring();
    return vek::platform::comparetext(self, std::strlen(self), other, std::strlen(other), false);
}

int text::comparenocase(text const& other) const {
    return comparenocase(other.cstring());
}

int text::comparenocase(char const* other) const {
    if (other == nullptr) {
        return 0;
    }
    char const* const self = cstring();
    return vek::platform::comparetext(self, std::strlen(self), other, std::strlen(other), true);
}

bool text::operator==(text const& other) const {
    // A null C string compares as 0, which is none of the three orders: ==, < and > are then false
    // and != is true.
    return compare(other) == 2;
}
bool text::operator==(char const* other) const {
    return compare(other) == 2;
}
bool text::operator!=(text const& other) const {
    return compare(other) != 2;
}
bool text::operator!=(char const* other) const {
    return compare(other) != 2;
}
bool text::operator<(text const& other) const {
    return compare(other) == 1;
}
bool text::operator<(char const* other) const {
    return compare(other) == 1;
}
bool text::operator>(text const& other) const {
    return compare(other) == 3;
}
bool text::operator>(char const* other) const {
    return compare(other) == 3;
}

// Numbers.

short text::getshort() const {
    // Starts at 0 because a failed scan stores nothing, and that 0 is the result.
    short value = 0;
    vek::platform::scanc(cstring(), "%hd", &value);
    return value;
}

unsigned short text::getushort() const {
    unsigned short value = 0;
    vek::platform::scanc(cstring(), "%hu", &value);
    return value;
}

long text::getlong() const {
    long value = 0;
    vek::platform::scanc(cstring(), "%ld", &value);
    return value;
}

unsigned long text::getulong() const {
    unsigned long value = 0;
    vek::platform::scanc(cstring(), "%lu", &value);
    return value;
}

float text::getfloat() const {
    float value = 0;
    vek::platform::scanc(cstring(), "%f", &value);
    return value;
}

unsigned long text::getprecision(float value) {
    char formatted[64];
    // "%g" prints at most six significant digits and drops trailing zeros, so 3.14159265 is
    // counted as 3.14159 and gives 5, while 2.0 prints as 2 and gives 0.
    vek::platform::formatc(formatted, sizeof formatted, "%g", double(value));
    char const* const point = std::strchr(formatted, '.');
    return point != nullptr ? std::strlen(point + 1) : 0;
}

// Resources.

void text::load(vek::platform::ulongptr module, unsigned long id) {
    workarea[0] = '\0';
    // The string is loaded straight into the work area and taken only if characters arrived, so a
    // missing resource does not disturb the text.
    if (loadlocalised(module, id, workarea, workroom) > 0) {
        copytstring(workarea);
    }
}

void text::loadappend(vek::platform::ulongptr module, unsigned long id) {
    std::size_t const used = putinwork(0, cstring(), m->count);
    workarea[used] = '\0';
    // At most 65,534 bytes are used, so at least one byte of room remains. The present content was
    // only copied to the work area, so the text is intact when nothing is found.
    if (loadlocalised(module, id, workarea + used, workroom - used) > 0) {
        copytstring(workarea);
    }
}

// Language id.

void setlocaleid(char const* id) {
    if (id == nullptr || std::strlen(id) != 2) {
        return;
    }
    for (int i = 0; i < 2; ++i) {
        char const c = id[i];
        // Only a to z are folded, so "de" is stored as "DE". Other characters are stored as given,
        // and an id without a table entry gets offset 0.
        localeid[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
}

char* getlocaleid() {
    // This is the live array, not a copy: a pointer kept by the caller shows the id set by later
    // setlocaleid calls.
    return localeid;
}

unsigned short getlocaleadd() {
    for (localeoffset const& entry : localeoffsets) {
        // The comparison is exact, which is why setlocaleid stores upper case.
        if (std::strcmp(entry.id, localeid) == 0) {
            return entry.offset;
        }
    }
    return 0;
}

} // namespace vekutil
