// The resources of a module as written in its resource script.
#include "vek/platform/resourcescript.h"

#include "vek/platform/scriptlexer.h"

#include <optional>

namespace vek::platform {

namespace {

// Parses a script by recursive descent over a token stream and collects string table entries into
// a map by id. The constructor runs the parse once: the leading token, looked at but not yet
// consumed, picks the handler, which then consumes what it recognises. The parser writes straight
// into the owner's map, so entries read before a fault remain, and its result becomes the
// completeness flag.
constexpr long long largeststringid = 0xFFFF;

// Only looks at the current token; the callers consume it after a match.
bool ismemoryoption(scriptlexer& lexer) {
    static constexpr char const* options[] = {"PRELOAD",  "LOADONCALL",  "FIXED",
                                              "MOVEABLE", "DISCARDABLE", "PURE",
                                              "IMPURE",   "SHARED",      "NONSHARED"};
    for (char const* option : options) {
        if (lexer.at(option)) {
            return true;
        }
    }
    return false;
}

// Checks the kind as well as the text, so that a string literal holding "{" does not pass for the
// start of a block.
bool ispunct(scripttoken const& token, char const* text) {
    return token.type == scripttoken::punct && token.text == text;
}

// Reads statements one at a time; each returns false at a fault, which ends the parse.
class scriptparser {
  public:
    scriptparser(std::string_view script, std::unordered_map<unsigned long, std::string>& strings)
        : lexer(script), strings(strings) {}

    bool parse() {
        while (lexer.peek().type != scripttoken::end) {
            if (!statement()) {
                return false;
            }
        }
        // Reaching the end token is not enough for success, so the lexer's own fault state
        // decides.
        return !lexer.faulted();
    }

  private:
    bool statement() {
        if (lexer.at("STRINGTABLE")) {
            return stringtable();
        }
        if (lexer.at("LANGUAGE")) {
            lexer.next();
            return language();
        }
        if (lexer.at("CHARACTERISTICS") || lexer.at("VERSION")) {
            lexer.next();
            return lexer.expression(scriptlexer::undefined::zero).has_value();
        }
        scripttoken::kind type = lexer.peek().type;
        // The keyword tests above must come first, or a leading keyword would be taken for the
        // name of a resource.
        if (type == scripttoken::name || type == scripttoken::number) {
            return resource();
        }
        // Consuming the token is what lets the loop in parse() advance; returning true without it
        // would meet the same token forever.
        lexer.next();
        return true;
    }

    bool language() {
        if (!lexer.expression(scriptlexer::undefined::zero)) {
            return false;
        }
        if (!ispunct(lexer.next(), ",")) {
            return false;
        }
        return lexer.expression(scriptlexer::undefined::zero).has_value();
    }

    bool isbegin() { return lexer.at("BEGIN") || ispunct(lexer.peek(), "{"); }
    bool isend() { return lexer.at("END") || ispunct(lexer.peek(), "}"); }

    bool stringtable() {
        lexer.next();
        // Options may come in any order and repeat. The end of the script matches none of them and
        // falls to the last branch, so an unopened table cannot loop.
        while (!isbegin()) {
            if (lexer.at("LANGUAGE")) {
                lexer.next();
                if (!language()) {
                    return false;
                }
            } else if (lexer.at("CHARACTERISTICS") || lexer.at("VERSION")) {
                lexer.next();
                if (!lexer.expression(scriptlexer::undefined::zero)) {
                    return false;
                }
            } else if (ismemoryoption(lexer)) {
                lexer.next();
            } else {
                return false;
            }
        }
        lexer.next();
        while (!isend()) {
            if (lexer.peek().type == scripttoken::end || !stringentry()) {
                return false;
            }
        }
        lexer.next();
        return true;
    }

    bool stringentry() {
        std::optional<long long> id = lexer.expression();
        if (!id) {
            return false;
        }
        if (ispunct(lexer.peek(), ",")) {
            lexer.next();
        }
        std::optional<std::string> value = literals();
        if (!value) {
            return false;
        }
        // Tested only after the literals are consumed, so an entry with id 65536 is dropped and
        // parsing goes on behind it. The test also precedes the cast, which would turn -1 into a
        // large unsigned id. try_emplace keeps the first string of a repeated id.
        if (*id >= 0 && *id <= largeststringid) {
            strings.try_emplace(static_cast<unsigned long>(*id), std::move(*value));
        }
        return true;
    }

    // One or more adjacent string literals, or a name #defined to them.
    std::optional<std::string> literals() {
        if (lexer.peek().type == scripttoken::name) {
            return lexer.definedstring(lexer.next().text);
        }
        if (lexer.peek().type != scripttoken::string) {
            return std::nullopt;
        }
        std::string bytes;
        while (lexer.peek().type == scripttoken::string) {
            bytes += lexer.next().text;
        }
        return bytes;
    }

    // `name type ...`: a resource this parser does not read. It is either one file name, or
    // options up to a BEGIN ... END block.
    bool resource() {
        lexer.next();
        if (lexer.peek().type == scripttoken::end) {
            return false;
        }
        // The token stays unread: in `5 STRINGTABLE BEGIN` the 5 is dropped and the next pass of
        // parse() reads the table.
        if (lexer.at("STRINGTABLE")) {
            return true;
        }
        lexer.next();
        while (ismemoryoption(lexer)) {
            lexer.next();
        }
        if (lexer.peek().type == scripttoken::string) {
            lexer.next();
            return true;
        }
        while (!isbegin()) {
            if (lexer.peek().type == scripttoken::end) {
                return false;
            }
            // A statement without a quoted file name or a block lets this search run on into the
            // statements after it; stopping here keeps a following string table from being skipped
            // with them.
            if (lexer.at("STRINGTABLE")) {
                return true;
            }
            lexer.next();
        }
        return skipblock();
    }

    // Must be entered with the opening token current, which raises depth to 1; on any other token
    // the loop would end after one step. Nested blocks `{ { } }` take depth through 1, 2, 1, 0.
    bool skipblock() {
        int depth = 0;
        do {
            if (lexer.peek().type == scripttoken::end) {
                return false;
            }
            if (isbegin()) {
                ++depth;
            } else if (isend()) {
                --depth;
            }
            lexer.next();
        } while (depth > 0);
        return true;
    }

    scriptlexer lexer;
    std::unordered_map<unsigned long, std::string>& strings;
};

} // namespace

resourcescript::resourcescript(std::string_view script) {
    scriptparser parser(script, strings);
    whole = parser.parse();
}

// The pointer leads into the map itself, so it must not be used after this object is gone.
std::string const* resourcescript::findstring(unsigned long id) const {
    auto found = strings.find(id);
    return found == strings.end() ? nullptr : &found->second;
}

} // namespace vek::platform
