// Tokens of a resource script, with its preprocessing lines applied.
#include "vek/resources/scriptlexer.h"

#include <climits>

namespace vek::platform {

namespace {

// Macros that refer to themselves, directly or through others, end here.
constexpr int deepestexpansion = 32;

// Macros defined as sums of the one before double their work with each level, so the depth
// limit alone would let a short script run for hours: the expansions of a whole script are
// bounded by its length.
constexpr std::size_t baseexpansions = 100'000;
// A script of 1,000 bytes thus gets 100,000 + 64 * 1,000 = 164,000 expansions.
constexpr std::size_t expansionsperbyte = 64;

// Parentheses and unary operators are evaluated by recursion: nesting deeper than this, over
// all the macros being expanded, cannot be evaluated, so that no script exhausts the stack.
constexpr int deepestnesting = 200;

// Only ASCII letters and the underscore count, whatever the locale. Outside strings and comments,
// lexpunct() returns any other non-ASCII byte as a token of its own.
bool isnamestart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool isdecimal(char c) {
    return c >= '0' && c <= '9';
}
bool isnamechar(char c) {
    return isnamestart(c) || isdecimal(c);
}
// The line break is left out on purpose: skipspace() has to see it to note the start of a line,
// and preprocessing lines end at it.
bool isspacechar(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// The 99 for a character that is no digit exceeds every base in use, so a caller needs only the
// one comparison with its base to reject it.
int digitvalue(char c) {
    if (isdecimal(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return 99;
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalnocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) {
            return false;
        }
    }
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isspacechar(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isspacechar(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// The result is empty when s does not begin with a name; callers take that as a missing name.
std::string_view leadingname(std::string_view s) {
    std::size_t n = 0;
    if (!s.empty() && isnamestart(s[0])) {
        while (n < s.size() && isnamechar(s[n])) {
            ++n;
        }
    }
    return s.substr(0, n);
}

// A number in C notation: 0x hexadecimal, a leading 0 octal, otherwise decimal, with any of
// the suffixes u and l. Digits beyond 64 bits wrap.
std::optional<long long> parsenumber(std::string_view s) {
    // Neither u nor l is a digit in any of the bases, so stripping suffixes first cannot eat into
    // the value: 10UL becomes 10.
    while (!s.empty() && (upper(s.back()) == 'U' || upper(s.back()) == 'L')) {
        s.remove_suffix(1);
    }
    int base = 10;
    // The size test keeps a bare 0x out of this branch. It falls to the octal one, where x is no
    // digit, and is rejected. A single 0 stays decimal.
    if (s.size() > 2 && s[0] == '0' && upper(s[1]) == 'X') {
        base = 16;
        s.remove_prefix(2);
    } else if (s.size() > 1 && s[0] == '0') {
        base = 8;
        s.remove_prefix(1);
    }
    if (s.empty()) {
        return std::nullopt;
    }
    unsigned long long value = 0;
    for (char c : s) {
        int digit = digitvalue(c);
        // This turns down 08 (digit 8 in base 8) as well as stray letters, as in 12ab.
        if (digit >= base) {
            return std::nullopt;
        }
        // Unsigned arithmetic makes the wrap well defined. 0xFFFFFFFFFFFFFFFF fills all 64 bits
        // and comes out as -1 after the cast.
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    }
    return static_cast<long long>(value);
}

using u64 = unsigned long long;

// Computes one binary operator on operands that are already evaluated. Sums, products and left
// shifts go through u64 because signed overflow is undefined in C++, while unsigned wraps. Nothing
// is returned only for a division or remainder by zero.
std::optional<long long> apply(std::string_view op, long long a, long long b) {
    if (op == "||") {
        return (a != 0 || b != 0) ? 1 : 0;
    }
    if (op == "&&") {
        return (a != 0 && b != 0) ? 1 : 0;
    }
    if (op == "|") {
        return static_cast<long long>(static_cast<u64>(a) | static_cast<u64>(b));
    }
    if (op == "^") {
        return static_cast<long long>(static_cast<u64>(a) ^ static_cast<u64>(b));
    }
    if (op == "&") {
        return static_cast<long long>(static_cast<u64>(a) & static_cast<u64>(b));
    }
    if (op == "==") {
        return a == b ? 1 : 0;
    }
    if (op == "!=") {
        return a != b ? 1 : 0;
    }
    if (op == "<") {
        return a < b ? 1 : 0;
    }
    if (op == ">") {
        return a > b ? 1 : 0;
    }
    if (op == "<=") {
        return a <= b ? 1 : 0;
    }
    if (op == ">=") {
        return a >= b ? 1 : 0;
    }
    if (op == "<<") {
        // A shift by 64 or more would be undefined, so the count is reduced to 0..63: 1 << 65
        // shifts by 1 and gives 2.
        return static_cast<long long>(static_cast<u64>(a) << (b & 63));
    }
    if (op == ">>") {
        return a >> (b & 63);
    }
    if (op == "+") {
        return static_cast<long long>(static_cast<u64>(a) + static_cast<u64>(b));
    }
    if (op == "-") {
        return static_cast<long long>(static_cast<u64>(a) - static_cast<u64>(b));
    }
    if (op == "*") {
        return static_cast<long long>(static_cast<u64>(a) * static_cast<u64>(b));
    }
    // Only / and % get this far. An operator added to operatorlevels needs its own branch above
    // this point, or it would be computed as a remainder.
    if (b == 0) {
        return std::nullopt;
    }
    // The one quotient that does not fit wraps like the other operations.
    if (b == -1) {
        // The remainder by -1 is 0 for any a. It is not computed with %, because the smallest long
        // long % -1 is undefined just as the quotient is.
        return op == "/" ? static_cast<long long>(0 - static_cast<u64>(a)) : 0;
    }
    return op == "/" ? a / b : a % b;
}

// Binary operators from the loosest binding to the tightest.
constexpr std::string_view operatorlevels[][4] = {
    {"||"},       {"&&"},     {"|"},           {"^"}, {"&"}, {"==", "!="}, {"<", ">", "<=", ">="},
    {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"},
};
// This is 10, one past the last valid level; binary() takes it as the signal to go on to unary
// operators.
constexpr int levelcount = sizeof(operatorlevels) / sizeof(operatorlevels[0]);
// The level just inside `|`.
constexpr int loosestterm = 3;

bool islevel(int level, std::string const& op) {
    // Rows with fewer than four operators are filled up with empty views, which are passed over
    // here.
    for (std::string_view candidate : operatorlevels[level]) {
        if (!candidate.empty() && candidate == op) {
            return true;
        }
    }
    return false;
}

} // namespace

// Reads the script itself. The text is only viewed, so it must outlive the lexer. The table,
// budget and nesting pointers aim at this object's own members, which is why a lexer cannot be
// copied.
scriptlexer::scriptlexer(std::string_view script)
    : source(script), preprocess(true), conditionalline(false), depth(0), macros(&ownmacros),
      ownexpansionsleft(baseexpansions + expansionsperbyte * script.size()),
      expansionsleft(&ownexpansionsleft), nesting(&ownnesting) {
    // A byte-order mark that an editor put in front of the script is not part of it.
    if (source.substr(0, 3) == "\xEF\xBB\xBF") {
        // The line start flag is still set, so a # right after the mark opens a preprocessing
        // line.
        pos = 3;
    }
    ownmacros["RC_INVOKED"] = macro{"1", false};
    ownmacros["_WIN32"] = macro{"1", false};
}

// The pointers are taken over from outer, so expansions and nesting in the inner lexer count
// against the whole script. Both outer and text must outlive this object. With preprocess off, a #
// here is an ordinary punctuator.
scriptlexer::scriptlexer(std::string_view text, scriptlexer const& outer, bool conditionalline)
    : source(text), preprocess(false), conditionalline(conditionalline), depth(outer.depth + 1),
      macros(outer.macros), expansionsleft(outer.expansionsleft), nesting(outer.nesting) {}

// Reads at most one token ahead. Preprocessing lines standing before that token take effect here,
// so peeking can already change the macro table. The reference is good only until next() clears
// the token.
scripttoken const& scriptlexer::peek() {
    if (!ahead) {
        ahead = lex();
    }
    return *ahead;
}

scripttoken scriptlexer::next() {
    peek();
    scripttoken token = std::move(*ahead);
    ahead.reset();
    return token;
}

// Only a name token matches; a string literal with the same letters does not.
bool scriptlexer::at(char const* keyword) {
    scripttoken const& token = peek();
    return token.type == scripttoken::name && equalnocase(token.text, keyword);
}

// The token handed back has the kind end, so a caller tells a fault from the real end of the text
// only by asking faulted().
scripttoken scriptlexer::faultat() {
    broken = true;
    return scripttoken{};
}

// The innermost entry is enough, because a section can be active only if the one around it was
// active when the conditional opened.
bool scriptlexer::active() const {
    return conditionals.empty() || conditionals.back().active;
}

bool scriptlexer::skipblockcomment() {
    std::size_t close = source.find("*/", pos + 2);
    if (close == std::string_view::npos) {
        pos = source.size();
        broken = true;
        return false;
    }
    pos = close + 2;
    return true;
}

bool scriptlexer::skipspace() {
    while (pos < source.size()) {
        char c = source[pos];
        if (c == '\n') {
            linestart = true;
            ++pos;
        } else if (isspacechar(c)) {
            ++pos;
        } else if (c == '/' && pos + 1 < source.size() && source[pos + 1] == '/') {
            std::size_t eol = source.find('\n', pos);
            // The line break itself stays unread, so that the next round sees it and sets the line
            // start flag.
            pos = eol == std::string_view::npos ? source.size() : eol;
        } else if (c == '/' && pos + 1 < source.size() && source[pos + 1] == '*') {
            if (!skipblockcomment()) {
                return false;
            }
        } else {
            return true;
        }
    }
    return true;
}

// Text in a section not taken: passed over a character (or a quoted run) at a time, so that
// comments and preprocessing lines inside it are still seen.
void scriptlexer::skipinactive() {
    char quote = source[pos];
    // One character is consumed whatever it is, which guarantees that the loop in lex() moves
    // forward.
    ++pos;
    linestart = false;
    if (quote != '"' && quote != '\'') {
        return;
    }
    // An unescaped line break ends the run as well, so a lone apostrophe, as in don't, does not
    // swallow the lines after it. Comment marks inside the quotes are passed over as plain text.
    while (pos < source.size() && source[pos] != quote && source[pos] != '\n') {
        pos += (source[pos] == '\\' && pos + 1 < source.size()) ? 2 : 1;
    }
    if (pos < source.size() && source[pos] == quote) {
        ++pos;
    }
}

// Loops because preprocessing lines and skipped text yield no token. Once broken is set, the loop
// is not entered again and each further call returns end.
scripttoken scriptlexer::lex() {
    while (!broken) {
        if (!skipspace()) {
            return faultat();
        }
        if (pos >= source.size()) {
            if (!conditionals.empty()) {
                return faultat();
            }
            return scripttoken{};
        }
        char c = source[pos];
        // This test must come before the one for skipped text: otherwise the #else or #endif that
        // closes a skipped section would itself be skipped.
        if (preprocess && linestart && c == '#') {
            directive();
            continue;
        }
        if (preprocess && !active()) {
            skipinactive();
            continue;
        }
        linestart = false;
        if (isnamestart(c)) {
            return lexname();
        }
        if (isdecimal(c)) {
            return lexnumber();
        }
        if (c == '"') {
            return lexstring();
        }
        return lexpunct();
    }
    return scripttoken{};
}

scripttoken scriptlexer::lexname() {
    std::size_t start = pos;
    while (pos < source.size() && isnamechar(source[pos])) {
        ++pos;
    }
    std::string_view spelling = source.substr(start, pos - start);
    // L"..." marks a wide string; its text is kept in the script's bytes all the same.
    if (spelling == "L" && pos < source.size() && source[pos] == '"') {
        return lexstring();
    }
    scripttoken token;
    token.type = scripttoken::name;
    token.text = spelling;
    return token;
}

scripttoken scriptlexer::lexnumber() {
    std::size_t start = pos;
    // Letters are taken along with the digits, which gathers 0x1F and 10UL whole and makes 12ab
    // one malformed number instead of a number followed by a name.
    while (pos < source.size() && isnamechar(source[pos])) {
        ++pos;
    }
    std::optional<long long> value = parsenumber(source.substr(start, pos - start));
    if (!value) {
        return faultat();
    }
    scripttoken token;
    token.type = scripttoken::number;
    token.text = source.substr(start, pos - start);
    token.value = *value;
    return token;
}

// Expects the position at the opening quote; lexname() has already stepped over an L prefix.
scripttoken scriptlexer::lexstring() {
    scripttoken token;
    token.type = scripttoken::string;
    std::string& bytes = token.text;
    ++pos;
    while (true) {
        if (pos >= source.size()) {
            return faultat();
        }
        char c = source[pos];
        if (c == '"') {
            // A doubled quote stands for one quote and does not end the literal: "a""b" gives a"b,
            // while "a" "b" with a space between gives two tokens.
            if (pos + 1 < source.size() && source[pos + 1] == '"') {
                bytes += '"';
                pos += 2;
                continue;
            }
            ++pos;
            return token;
        }
        if (c == '\n') {
            return faultat();
        }
        if (c != '\\') {
            bytes += c;
            ++pos;
            continue;
        }
        if (pos + 1 >= source.size()) {
            return faultat();
        }
        char e = source[pos + 1];
        pos += 2;
        switch (e) {
        case 'n':
            bytes += '\n';
            break;
        case 't':
            bytes += '\t';
            break;
        case 'r':
            bytes += '\r';
            break;
        case 'a': // the script compiler's right-alignment mark in menu texts
        case 'b':
            bytes += '\b';
            break;
        case '\\':
        case '"':
        case '\'':
            bytes += e;
            break;
        // A backslash before a line break, in either line-ending style, joins the lines and adds
        // nothing to the text. A carriage return without a line feed is no line break, so both
        // characters are kept.
        case '\r':
            if (pos < source.size() && source[pos] == '\n') {
                ++pos;
            } else {
                bytes += "\\\r";
            }
            break;
        case '\n':
            break;
        case 'x': {
            int value = 0;
            int digits = 0;
            // At most two digits are read: \x414 gives the byte 0x41 followed by the character 4.
            while (digits < 2 && pos < source.size() && digitvalue(source[pos]) < 16) {
                value = value * 16 + digitvalue(source[pos]);
                ++pos;
                ++digits;
            }
            if (digits == 0) {
                bytes += "\\x";
            } else {
                bytes += static_cast<char>(value);
            }
            break;
        }
        default:
            // Up to three octal digits are read: \101 is 1 * 64 + 0 * 8 + 1 = 65, the letter A.
            // Larger values keep their low eight bits, so \777 (511) gives 255. An unknown escape
            // keeps its backslash.
            if (e >= '0' && e <= '7') {
                int value = e - '0';
                for (int digits = 1;
                     digits < 3 && pos < source.size() && source[pos] >= '0' && source[pos] <= '7';
                     ++digits) {
                    value = value * 8 + (source[pos] - '0');
                    ++pos;
                }
                bytes += static_cast<char>(value & 0xFF);
            } else {
                bytes += '\\';
                bytes += e;
            }
        }
    }
}

scripttoken scriptlexer::lexpunct() {
    static constexpr std::string_view pairs[] = {"<<", ">>", "<=", ">=", "==", "!=", "&&", "||"};
    scripttoken token;
    token.type = scripttoken::punct;
    std::string_view rest = source.substr(pos);
    // Pairs are tried first, or << would come out as two separate < tokens and no shift would be
    // recognised.
    for (std::string_view pair : pairs) {
        if (rest.substr(0, 2) == pair) {
            token.text = pair;
            pos += 2;
            return token;
        }
    }
    token.text = std::string(1, source[pos]);
    ++pos;
    return token;
}

// The rest of a preprocessing line, continuation lines joined and comments taken out; the
// position is left at its line break.
std::string scriptlexer::logicalline() {
    std::string line;
    while (pos < source.size()) {
        char c = source[pos];
        std::string_view rest = source.substr(pos);
        if (c == '\n') {
            break;
        }
        if (rest.substr(0, 2) == "\\\n" || rest.substr(0, 3) == "\\\r\n") {
            pos += rest[1] == '\n' ? 2 : 3;
            continue;
        }
        if (rest.substr(0, 2) == "//") {
            std::size_t eol = source.find('\n', pos);
            pos = eol == std::string_view::npos ? source.size() : eol;
            break;
        }
        if (rest.substr(0, 2) == "/*") {
            if (!skipblockcomment()) {
                return line;
            }
            // The space keeps the words on either side of the comment from running together. A
            // block comment may span several lines, and the preprocessing line then goes on behind
            // it.
            line += ' ';
            continue;
        }
        line += c;
        ++pos;
        if (c == '"') {
            while (pos < source.size() && source[pos] != '"' && source[pos] != '\n') {
                // The backslash and the character after it are copied together, so an escaped
                // quote does not end the run.
                if (source[pos] == '\\' && pos + 1 < source.size() && source[pos + 1] != '\n') {
                    line += source[pos++];
                }
                line += source[pos++];
            }
            if (pos < source.size() && source[pos] == '"') {
                line += source[pos++];
            }
        }
    }
    return line;
}

void scriptlexer::directive() {
    ++pos;
    // The views cut from this string below point into it, so it has to live until the handlers
    // return. What they keep, they copy.
    std::string line = logicalline();
    if (broken) {
        return;
    }
    std::string_view rest = trim(line);
    std::string_view name = leadingname(rest);
    rest = trim(rest.substr(name.size()));
    // Conditionals are handled even in a skipped section, because nested ones must be counted for
    // each #endif to close the right one.
    if (name == "if" || name == "ifdef" || name == "ifndef" || name == "elif" || name == "else" ||
        name == "endif") {
        conditionaldirective(name, rest);
        return;
    }
    if (!active()) {
        return;
    }
    if (name == "define") {
        definedirective(rest);
    } else if (name == "undef") {
        macros->erase(std::string(leadingname(rest)));
    }
    // #include lines are resolved when the script is embedded; #pragma and the rest do not
    // concern the resources.
}

// Each #if, #ifdef or #ifndef pushes an entry and #endif pops it. For #if 0, #elif 1, #else, the
// entry starts with taken false, #elif sets active and taken, and #else then finds taken set and
// stays inactive.
void scriptlexer::conditionaldirective(std::string_view name, std::string_view rest) {
    if (name == "if" || name == "ifdef" || name == "ifndef") {
        bool parent = active();
        bool taken = false;
        // Inside a skipped section the condition is not evaluated, so a malformed one there is no
        // fault. The entry is still pushed, with parentactive false, which keeps its #elif and
        // #else sections inactive too.
        if (parent && name == "if") {
            std::optional<long long> value = evaluateline(rest);
            if (!value) {
                broken = true;
                return;
            }
            taken = *value != 0;
        } else if (parent) {
            std::string_view macroname = leadingname(rest);
            if (macroname.empty()) {
                broken = true;
                return;
            }
            bool defined = macros->count(std::string(macroname)) != 0;
            // For #ifndef the right side is false, so the section is taken exactly when the macro
            // is not defined.
            taken = defined == (name == "ifdef");
        }
        conditionals.push_back(conditional{parent, taken, taken, false});
        return;
    }
    if (conditionals.empty()) {
        broken = true;
        return;
    }
    conditional& top = conditionals.back();
    if (name == "endif") {
        conditionals.pop_back();
        return;
    }
    if (top.seenelse) {
        broken = true;
        return;
    }
    if (name == "else") {
        // taken must be read here before the next line sets it.
        top.active = top.parentactive && !top.taken;
        top.taken = true;
        top.seenelse = true;
        return;
    }
    top.active = false;
    // Once a section has been taken, later #elif conditions are not evaluated and cannot cause a
    // fault.
    if (top.parentactive && !top.taken) {
        std::optional<long long> value = evaluateline(rest);
        if (!value) {
            broken = true;
            return;
        }
        top.active = *value != 0;
        top.taken = top.active;
    }
}

void scriptlexer::definedirective(std::string_view rest) {
    std::string_view name = leadingname(rest);
    if (name.empty()) {
        broken = true;
        return;
    }
    rest.remove_prefix(name.size());
    macro definition;
    // Only a parenthesis directly after the name makes a macro function-like. In #define A (1) a
    // space comes first, so A is a plain macro with the value (1). Function-like macros are
    // recorded for defined and #ifdef, but expanding one fails.
    if (!rest.empty() && rest.front() == '(') {
        definition.functionlike = true;
        std::size_t close = rest.find(')');
        rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
    }
    // An empty value is allowed: the name then counts as defined, but evaluating it yields
    // nothing.
    definition.value = trim(rest);
    (*macros)[std::string(name)] = std::move(definition);
}

// Names without a #define count as 0 here and defined is an operator. The whole line must be used
// up: tokens left over, as in 1 2, make it invalid.
std::optional<long long> scriptlexer::evaluateline(std::string_view line) {
    scriptlexer sub(line, *this, true);
    std::optional<long long> value = sub.expression(undefined::zero);
    if (!value || sub.peek().type != scripttoken::end || sub.faulted()) {
        return std::nullopt;
    }
    return value;
}

std::optional<long long> scriptlexer::expression(undefined names) {
    return binary(0, names);
}

// Starting inside the | level leaves that operator unread: from 1 << 2 | 4 this returns 4 and the
// next token is |.
std::optional<long long> scriptlexer::term(undefined names) {
    return binary(loosestterm, names);
}

// Works on the macro table alone and does not move the position in the script, but the expansions
// it makes are charged to the shared budget.
std::optional<long long> scriptlexer::valueof(std::string const& name) {
    return macrovalue(name, undefined::fails);
}

void scriptlexer::define(std::string const& name, long long value) {
    (*macros)[name] = macro{std::to_string(value), false};
}

// Each level reads its operands from the next tighter level, which gives the precedence, and folds
// them in a loop, which groups from the left: 10 - 4 - 3 becomes 6 - 3 = 3.
std::optional<long long> scriptlexer::binary(int level, undefined names) {
    if (level == levelcount) {
        return unary(names);
    }
    std::optional<long long> left = binary(level + 1, names);
    while (left && peek().type == scripttoken::punct && islevel(level, peek().text)) {
        // The operator is copied out, since reading the right operand replaces the token held
        // ahead.
        std::string op = next().text;
        std::optional<long long> right = binary(level + 1, names);
        if (!right) {
            return std::nullopt;
        }
        left = apply(op, *left, *right);
    }
    return left;
}

std::optional<long long> scriptlexer::unary(undefined names) {
    scripttoken const& token = peek();
    if (token.type != scripttoken::punct ||
        (token.text != "-" && token.text != "+" && token.text != "~" && token.text != "!")) {
        return primary(names);
    }
    char op = next().text[0];
    // The operand is again a unary expression, so that - -5 and !~1 work; nested() bounds how long
    // such a chain may grow.
    std::optional<long long> operand = nested([&] { return unary(names); });
    if (!operand) {
        return std::nullopt;
    }
    switch (op) {
    case '-':
        // Negating in u64 avoids signed overflow: the smallest long long maps to itself.
        return static_cast<long long>(0 - static_cast<u64>(*operand));
    case '~':
        return ~*operand;
    case '!':
        return *operand == 0 ? 1 : 0;
    default:
        return operand;
    }
}

template <typename evaluation> std::optional<long long> scriptlexer::nested(evaluation evaluate) {
    // The counter is shared by the lexers of all macros being expanded. With 199 levels open a
    // 200th is allowed; the next one yields nothing.
    if (*nesting >= deepestnesting) {
        return std::nullopt;
    }
    ++*nesting;
    std::optional<long long> const value = evaluate();
    --*nesting;
    return value;
}

// The first token is consumed even if it turns out not to fit, so after a failure the position is
// not back where the expression began.
std::optional<long long> scriptlexer::primary(undefined names) {
    scripttoken token = next();
    if (token.type == scripttoken::number) {
        return token.value;
    }
    if (token.type == scripttoken::punct && token.text == "(") {
        // Parentheses restart at the loosest level, so a | inside them is evaluated even when the
        // outer call came from term().
        std::optional<long long> inner = nested([&] { return expression(names); });
        if (!inner || peek().type != scripttoken::punct || peek().text != ")") {
            return std::nullopt;
        }
        next();
        return inner;
    }
    if (token.type != scripttoken::name) {
        return std::nullopt;
    }
    if (conditionalline && token.text == "defined") {
        bool parenthesised = peek().type == scripttoken::punct && peek().text == "(";
        if (parenthesised) {
            next();
        }
        // The name is taken as written and not expanded, because the question is whether it is
        // defined, not what it is worth.
        scripttoken macroname = next();
        if (macroname.type != scripttoken::name) {
            return std::nullopt;
        }
        if (parenthesised) {
            if (peek().type != scripttoken::punct || peek().text != ")") {
                return std::nullopt;
            }
            next();
        }
        return macros->count(macroname.text) != 0 ? 1 : 0;
    }
    return macrovalue(token.text, names);
}

std::optional<long long> scriptlexer::macrovalue(std::string const& name, undefined names) {
    auto found = macros->find(name);
    if (found == macros->end()) {
        return names == undefined::zero ? std::optional<long long>(0) : std::nullopt;
    }
    // With #define A A, each expansion opens a lexer one deeper until depth 32 refuses. Once the
    // budget is down to 0 it is not refilled, so any later macro expansion fails too.
    if (found->second.functionlike || depth >= deepestexpansion || *expansionsleft == 0) {
        return std::nullopt;
    }
    // Charged before the value is read, so nested expansions count as well. If A1 is A0 + A0, A2
    // is A1 + A1 and so on, A20 is only 21 levels deep but needs 2,097,151 expansions.
    --*expansionsleft;
    // The value is copied: a lexer over it must not see the table change underneath.
    std::string value = found->second.value;
    // The value is parsed as an expression of its own and must be used up completely.
    // conditionalline is passed on, so defined also works inside a macro used on an #if line.
    scriptlexer sub(value, *this, conditionalline);
    std::optional<long long> result = sub.expression(names);
    if (!result || sub.peek().type != scripttoken::end || sub.faulted()) {
        return std::nullopt;
    }
    return result;
}

// Adjacent literals are joined: a value of "a" "b" gives ab. Names in the value are not expanded,
// so a macro defined as another string macro's name yields nothing.
std::optional<std::string> scriptlexer::definedstring(std::string const& name) {
    auto found = macros->find(name);
    if (found == macros->end() || found->second.functionlike) {
        return std::nullopt;
    }
    std::string value = found->second.value;
    scriptlexer sub(value, *this, false);
    std::string bytes;
    // Tells an empty literal, which is a valid result, from a value without any literal.
    bool any = false;
    while (sub.peek().type == scripttoken::string) {
        bytes += sub.next().text;
        any = true;
    }
    if (!any || sub.peek().type != scripttoken::end || sub.faulted()) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace vek::platform
