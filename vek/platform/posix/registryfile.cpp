// The configuration store's file format: parsing and writing registry export text.
#include "vek/platform/posix/registryfile.h"

#include <utility>

namespace vek::platform {

namespace {

// The first line that format writes. parse also accepts the older one below, so such a file
// changes its header when it is written again.
constexpr std::string_view header = "Windows Registry Editor Version 5.00";
constexpr std::string_view oldheader = "REGEDIT4";
// Means "not found" in searches and, in parse, that no section has been opened yet.
constexpr std::size_t none = std::string_view::npos;
// Byte lists wrap once a line reaches this column, which keeps lines within 80 characters.
constexpr std::size_t wrapcolumn = 76;

char foldcase(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Key and value names are compared through this, so they differ only by more than ASCII case.
bool samename(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldcase(a[i]) != foldcase(b[i])) {
            return false;
        }
    }
    return true;
}

bool startsnocase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && samename(s.substr(0, prefix.size()), prefix);
}

// True when the first names of path are the names of prefix.
bool isprefix(registryfile::keypath const& prefix, registryfile::keypath const& path) {
    // An empty prefix, the root, fits every path. Together with equal sizes, this test means that
    // two keys are the same.
    if (prefix.size() > path.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (!samename(prefix[i], path[i])) {
            return false;
        }
    }
    return true;
}

std::size_t commonprefix(registryfile::keypath const& a, registryfile::keypath const& b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && samename(a[n], b[n])) {
        ++n;
    }
    return n;
}

bool iscontrol(char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as control characters.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

bool hascontrol(std::string_view s) {
    for (char c : s) {
        if (iscontrol(c)) {
            return true;
        }
    }
    return false;
}

bool isblank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimleft(std::string_view s) {
    while (!s.empty() && isblank(s.front())) {
        s.remove_prefix(1);
    }
    return s;
}

std::string_view trimright(std::string_view s) {
    while (!s.empty() && isblank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

std::string_view trim(std::string_view s) {
    return trimright(trimleft(s));
}

// A comment line as it is kept: carriage returns left at its end after the line break's own
// are dropped, since the file is written with "\n" line ends and would read them as that.
std::string_view commentline(std::string_view raw) {
    while (!raw.empty() && raw.back() == '\r') {
        raw.remove_suffix(1);
    }
    return raw;
}

// The lines are views into bytes, which must outlive them. One "\r" before the break is dropped,
// and a break at the very end adds no empty line: "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> splitlines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        std::size_t const end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        bytes.remove_prefix(end == none ? bytes.size() : end + 1);
    }
    return lines;
}

int hexvalue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = foldcase(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A whole field of 1 to maxdigits hexadecimal digits.
bool readhex(std::string_view digits, std::size_t maxdigits, std::uint32_t& out) {
    // The limit also keeps the value from overflowing, as 8 digits just fill 32 bits. On false,
    // out is untouched.
    if (digits.empty() || digits.size() > maxdigits) {
        return false;
    }
    std::uint32_t value = 0;
    for (char c : digits) {
        int const digit = hexvalue(c);
        if (digit < 0) {
            return false;
        }
        value = value << 4 | std::uint32_t(digit);
    }
    out = value;
    return true;
}

// A quoted name or string starting at s[pos]; pos ends behind the closing quote.
bool readquoted(std::string_view s, std::size_t& pos, std::string& out) {
    // The caller has checked that s[pos] is a quote. pos moves only on success; a missing closing
    // quote fails.
    out.clear();
    for (std::size_t i = pos + 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            pos = i + 1;
            return true;
        }
        if (c == '\\') {
            if (++i == s.size() || (s[i] != '\\' && s[i] != '"')) {
                return false;
            }
            c = s[i];
        }
        out += c;
    }
    return false;
}

// A comma-separated byte list, each byte one or two hexadecimal digits; empty is no bytes.
bool readbytes(std::string_view list, std::string& out) {
    out.clear();
    if (trim(list).empty()) {
        return true;
    }
    for (;;) {
        std::size_t const comma = list.find(',');
        std::uint32_t byte;
        // An empty field is refused, so "1,ff" gives the bytes 01 and ff, but "1,,2" and "1,"
        // fail.
        if (!readhex(trim(list.substr(0, comma)), 2, byte)) {
            return false;
        }
        out += char(byte);
        if (comma == none) {
            return true;
        }
        list.remove_prefix(comma + 1);
    }
}

// width is a minimum, not a limit: 5 at width 8 gives "00000005", and larger values keep all their
// digits. The loop runs at least once, so 0 gives "0".
std::string hexdigits(std::uint32_t value, int width) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    do {
        out.insert(out.begin(), digits[value & 15]);
        value >>= 4;
    } while (value != 0 || int(out.size()) < width);
    return out;
}

void appendquoted(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
}

// Text can be quoted only if it ends in a zero byte, because parsevalue adds one when reading, and
// holds no other control character, as a line break would split the line. Other data is written as
// bytes.
bool quotable(std::string_view data) {
    if (data.empty() || data.back() != '\0') {
        return false;
    }
    std::string_view const characters = data.substr(0, data.size() - 1);
    return characters.find('\0') == none && !hascontrol(characters);
}

// column is the width already used on the current line, so a long value name makes the first line
// wrap sooner.
void appendbytes(std::string& out, std::string_view data, std::size_t column) {
    for (std::size_t i = 0; i < data.size(); ++i) {
        out += hexdigits(static_cast<unsigned char>(data[i]), 2);
        column += 2;
        if (i + 1 < data.size()) {
            out += ',';
            ++column;
            // A continued line starts at 2 and each byte adds 3, so it breaks after 25 bytes at
            // column 77. No break follows the last byte, since a closing backslash promises
            // another line.
            if (column >= wrapcolumn) {
                out += "\\\n  ";
                column = 2;
            }
        }
    }
}

void appendvalue(std::string& out, registryvalue const& value) {
    // Marks where the line starts, so out must stand at a line start; the difference at the end
    // gives appendbytes its column.
    std::size_t const start = out.size();
    if (value.name.empty()) {
        out += '@';
    } else {
        appendquoted(out, value.name);
    }
    out += '=';
    // The short forms are used only when they read back as the same data; a string or number of
    // unusual shape falls through to the byte form, which keeps its type and bytes.
    if (value.type == registryfile::stringtype && quotable(value.data)) {
        appendquoted(out, std::string_view(value.data).substr(0, value.data.size() - 1));
    } else if (value.type == registryfile::numbertype && value.data.size() == 4) {
        std::uint32_t number = 0;
        // The bytes are stored lowest first, so they are gathered from the last: 01 02 00 00
        // becomes dword:00000201.
        for (int i = 3; i >= 0; --i) {
            number = number << 8 | static_cast<unsigned char>(value.data[std::size_t(i)]);
        }
        out += "dword:" + hexdigits(number, 8);
    } else {
        out += value.type == registryfile::binarytype ? std::string("hex:")
                                                      : "hex(" + hexdigits(value.type, 1) + "):";
        appendbytes(out, value.data, out.size() - start);
    }
}

} // namespace

// Comments share the list with values and are skipped. The pointer refers into the section and
// holds only until its entries change.
registryvalue const* registryfile::section::find(std::string_view name) const {
    for (entry const& e : entries) {
        if (!e.comment && samename(e.value.name, name)) {
            return &e.value;
        }
    }
    return nullptr;
}

// An existing value keeps its place and the spelling of its name; only type and data change. A new
// one goes to the end.
void registryfile::section::store(registryvalue const& value) {
    for (entry& e : entries) {
        if (!e.comment && samename(e.value.name, value.name)) {
            e.value.type = value.type;
            e.value.data = value.data;
            return;
        }
    }
    entry added;
    added.value = value;
    entries.push_back(std::move(added));
}

registryfile::registryfile(std::string rootname) : root(std::move(rootname)) {}

// The old contents are dropped before anything is checked, and on failure the sections read so far
// remain.
bool registryfile::parse(std::string_view bytes) {
    preamble.clear();
    sections.clear();
    std::vector<std::string_view> const lines = splitlines(bytes);
    if (lines.empty()) {
        return false;
    }
    std::string_view const first = trimright(lines[0]);
    if (first != header && first != oldheader) {
        return false;
    }
    // An index rather than a pointer, because adding a section may move the others in memory.
    std::size_t current = none;
    // The loop has no step of its own: next moves on as lines are read, and parsevalue moves it
    // further past continued lines.
    for (std::size_t next = 1; next < lines.size();) {
        std::string_view const raw = lines[next++];
        std::string_view const line = trim(raw);
        if (line.empty()) {
            continue;
        }
        // Comments keep their indentation and their place among the values. Those before the first
        // section have no section to belong to and go to the preamble.
        if (line[0] == ';') {
            if (current == none) {
                preamble.emplace_back(commentline(raw));
            } else {
                entry comment;
                comment.comment = true;
                comment.line = commentline(raw);
                sections[current].entries.push_back(std::move(comment));
            }
        } else if (line[0] == '[') {
            if (!parsesection(line, current)) {
                // A single bad line fails the whole parse; nothing is skipped silently.
                return false;
            }
        } else if (current == none || !parsevalue(line, lines, next, sections[current])) {
            return false;
        }
    }
    return true;
}

bool registryfile::parsesection(std::string_view line, std::size_t& current) {
    // Searching from the end lets a key name contain "]": "[root\a]b]" names the key "a]b".
    std::size_t const close = line.rfind(']');
    if (close == none || !trim(line.substr(close + 1)).empty()) {
        return false;
    }
    std::string_view const inside = line.substr(1, close - 1);
    std::size_t const slash = inside.find('\\');
    if (!samename(inside.substr(0, slash), root)) {
        return false;
    }
    keypath key;
    // Without a backslash the line names the root alone, whose key is the empty path.
    if (slash != none) {
        std::optional<keypath> split = splitconfigkeypath(inside.substr(slash + 1));
        if (!split) {
            return false;
        }
        key = std::move(*split);
    }
    // A section that appears twice is merged: its later lines go on in the first one, which keeps
    // its spelling.
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (sections[i].key.size() == key.size() && isprefix(key, sections[i].key)) {
            current = i;
            return true;
        }
    }
    sections.push_back(section{std::move(key), {}});
    current = sections.size() - 1;
    return true;
}

bool registryfile::parsevalue(std::string_view line, std::vector<std::string_view> const& lines,
                              std::size_t& next, section& current) {
    registryvalue value;
    // Skips the "@" of the default value, whose name stays empty. A quoted empty name means the
    // same value and is written back as "@".
    std::size_t pos = 1;
    if (line[0] == '"') {
        pos = 0;
        if (!readquoted(line, pos, value.name)) {
            return false;
        }
    } else if (line[0] != '@') {
        return false;
    }
    std::string_view rest = trimleft(line.substr(pos));
    if (rest.empty() || rest[0] != '=') {
        return false;
    }
    rest = trimleft(rest.substr(1));

    if (!rest.empty() && rest[0] == '"') {
        std::size_t end = 0;
        if (!readquoted(rest, end, value.data) || !trim(rest.substr(end)).empty()) {
            return false;
        }
        value.type = stringtype;
        // The stored data carries the terminating zero that the text leaves out; appendvalue takes
        // it off again.
        value.data += '\0';
    } else if (startsnocase(rest, "dword:")) {
        std::uint32_t number;
        if (!readhex(trimright(rest.substr(6)), 8, number)) {
            return false;
        }
        value.type = numbertype;
        // Stores the lowest byte first whatever the machine's byte order: 0x201 becomes 01 02 00
        // 00, which appendvalue reads back.
        for (int i = 0; i < 4; ++i) {
            value.data += char(number >> (8 * i));
        }
    } else if (startsnocase(rest, "hex")) {
        std::size_t const colon = rest.find(':');
        if (colon == none) {
            return false;
        }
        // The type stands between "hex" and the colon: "hex:" leaves it empty for plain binary,
        // "hex(7):" gives "(7)" and so type 7. Fewer than 3 characters leave no room for a digit
        // in the parentheses.
        std::string_view const kind = rest.substr(3, colon - 3);
        if (kind.empty()) {
            value.type = binarytype;
        } else if (kind.size() < 3 || kind.front() != '(' || kind.back() != ')' ||
                   !readhex(kind.substr(1, kind.size() - 2), 8, value.type)) {
            return false;
        }
        std::string list(trimright(rest.substr(colon + 1)));
        // Each closing backslash is replaced by the next line, trimmed, until a line ends without
        // one. Moving next keeps parse from reading these lines again; a backslash on the last
        // line is an error.
        while (!list.empty() && list.back() == '\\') {
            list.pop_back();
            if (next >= lines.size()) {
                return false;
            }
            list += trim(lines[next++]);
        }
        if (!readbytes(list, value.data)) {
            return false;
        }
    } else {
        return false;
    }
    // Goes through store, so when a name is repeated in a section the last value wins.
    current.store(value);
    return true;
}

std::string registryfile::format() const {
    std::string out(header);
    out += '\n';
    for (std::string const& comment : preamble) {
        out += comment;
        out += '\n';
    }
    for (section const& s : sections) {
        // The blank line before each section is for readers only; parse skips it.
        out += "\n[";
        out += root;
        for (std::string const& name : s.key) {
            out += '\\';
            out += name;
        }
        out += "]\n";
        for (entry const& e : s.entries) {
            if (e.comment) {
                out += e.line;
            } else {
                appendvalue(out, e.value);
            }
            out += '\n';
        }
    }
    return out;
}

// A key also exists when only something below it has a section: "[root\a\b]" makes "a" exist. The
// root always does.
bool registryfile::haskey(keypath const& key) const {
    if (key.empty()) {
        return true;
    }
    for (section const& s : sections) {
        if (isprefix(key, s.key)) {
            return true;
        }
    }
    return false;
}

// Walks from the top down and adds only what is missing: with a section for "a", creating "a\b\c"
// adds "a\b" and then "a\b\c".
void registryfile::createkey(keypath const& key) {
    for (std::size_t n = 1; n <= key.size(); ++n) {
        keypath const upper(key.begin(), key.begin() + std::ptrdiff_t(n));
        if (!haskey(upper)) {
            addsection(upper);
        }
    }
}

// Null also for a key that exists only through its subkeys, as it has no section to hold values.
registryvalue const* registryfile::findvalue(keypath const& key, std::string_view name) const {
    section const* s = findsection(key);
    return s ? s->find(name) : nullptr;
}

bool registryfile::setvalue(keypath const& key, registryvalue const& value) {
    // The key must exist already. The name is always written as quoted text on one line, so a
    // control character in it is refused; data needs no such check because it can be written as
    // bytes.
    if (!haskey(key) || hascontrol(value.name)) {
        return false;
    }
    section* s = findsection(key);
    if (!s) {
        // A key known only through its subkeys gets its own section with its first value.
        s = &addsection(key);
    }
    s->store(value);
    return true;
}

registryfile::section* registryfile::findsection(keypath const& key) {
    // The cast is sound because this overload is called on a registryfile that is not const.
    return const_cast<section*>(std::as_const(*this).findsection(key));
}

registryfile::section const* registryfile::findsection(keypath const& key) const {
    for (section const& s : sections) {
        if (s.key.size() == key.size() && isprefix(key, s.key)) {
            return &s;
        }
    }
    return nullptr;
}

// A new section goes behind the last one below the key's parent, so that the keys of a
// subtree stay together in the file; the root's own section goes first.
registryfile::section& registryfile::addsection(keypath const& key) {
    std::size_t position = key.empty() ? 0 : sections.size();
    if (!key.empty()) {
        keypath const parent(key.begin(), key.end() - 1);
        // Going backwards finds the end of the parent's subtree: with a, a\b and c, a new a\d
        // lands behind a\b and before c. A top-level key has the empty parent, which fits every
        // section, so it goes last.
        for (std::size_t i = sections.size(); i-- > 0;) {
            if (isprefix(parent, sections[i].key)) {
                position = i + 1;
                break;
            }
        }
    }
    auto const at =
        sections.insert(sections.begin() + std::ptrdiff_t(position), section{spelled(key), {}});
    // The reference points into the list and is valid only until the next section is added.
    return *at;
}

// The key with the names of its existing upper keys in the case they were first written in.
registryfile::keypath registryfile::spelled(keypath const& key) const {
    keypath result = key;
    std::size_t best = 0;
    section const* from = nullptr;
    for (section const& s : sections) {
        std::size_t const n = commonprefix(s.key, key);
        // The section sharing the most names wins, and on a tie the earliest. With "Software\Vek"
        // present, "SOFTWARE\vek\New" becomes "Software\Vek\New".
        if (n > best) {
            best = n;
            from = &s;
        }
    }
    // When nothing is shared, best is 0 and the loop does not run, so the null pointer is never
    // used.
    for (std::size_t i = 0; i < best; ++i) {
        result[i] = from->key[i];
    }
    return result;
}

} // namespace vek::platform
