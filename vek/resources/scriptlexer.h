// Tokens of a resource script, with its preprocessing lines (#define, #if and the like) applied
// and its constant expressions evaluated.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vek::platform {

struct scripttoken {
    enum kind { end, name, number, string, punct, fault };
    kind type = end;
    // The spelling of a name or punctuator; the bytes of a string with its escapes resolved.
    std::string text;
    long long value = 0; // of a number
};

// Reads a script token by token. Preprocessing lines are handled on the way: #define and
// #undef, #if/#ifdef/#ifndef/#elif/#else/#endif (sections not taken are skipped), #include,
// #pragma and others are passed over. "RC_INVOKED" and "_WIN32" are defined from the start,
// as a script expects of its compiler.
//
// A fault (a string literal not closed on its line, an unterminated comment, a malformed
// number, a broken conditional, an expression that cannot be evaluated on a preprocessing
// line) stops the lexer: from then on it yields only `end`, and faulted() is true. Reaching
// the end of the script with a conditional still open counts as a fault as well.
//
// The macro expansions of a whole script, nested ones included, are bounded by 100,000 plus
// 64 per byte of script, and parentheses and unary operators nest at most 200 deep (counted
// through the macros being expanded): an expression needing more cannot be evaluated.
class scriptlexer {
  public:
    explicit scriptlexer(std::string_view script);
    scriptlexer(scriptlexer const&) = delete;
    scriptlexer& operator=(scriptlexer const&) = delete;

    scripttoken const& peek();
    scripttoken next();
    bool faulted() const { return broken; }

    // How a name with no #define is taken in an expression.
    enum class undefined { fails, zero };

    // Evaluates a constant expression from the tokens at the current position and consumes
    // them: numbers, #define names (expanded when used), parentheses and the C operators
    // + - * / % << >> < > <= >= == != & ^ | && || ! ~ (unary - and + too). Arithmetic wraps
    // at 64 bits. Nothing when the tokens do not form an expression, a name is undefined
    // (with undefined::fails), a division by zero or a function-like macro is met.
    std::optional<long long> expression(undefined names = undefined::fails);

    // A term of such an expression: operators binding tighter than `|` only, so that a style
    // like `WS_CHILD | NOT WS_VISIBLE` can be read term by term.
    std::optional<long long> term(undefined names = undefined::fails);

    // The value of `name` when it is #defined to an expression.
    std::optional<long long> valueof(std::string const& name);

    // Defines `name` as the number, as a #define before the script would.
    void define(std::string const& name, long long value);

    // The bytes of the string literals that `name` is #defined to, when it is defined to one
    // or more string literals and nothing else.
    std::optional<std::string> definedstring(std::string const& name);

    // True when the current token is a name equal to keyword without regard to case.
    bool at(char const* keyword);

  private:
    struct macro {
        std::string value;
        bool functionlike = false;
    };
    using macrotable = std::unordered_map<std::string, macro>;

    struct conditional {
        bool parentactive;
        bool taken;  // a section of this conditional has been taken
        bool active; // the current section is taken
        bool seenelse;
    };

    // A lexer over a macro's value or a preprocessing line, one level deeper than outer and
    // sharing its macro table and expansion budget.
    scriptlexer(std::string_view text, scriptlexer const& outer, bool conditionalline);

    scripttoken lex();
    bool skipspace();
    bool skipblockcomment();
    void skipinactive();
    std::string logicalline();
    void directive();
    void conditionaldirective(std::string_view name, std::string_view rest);
    void definedirective(std::string_view rest);
    std::optional<long long> evaluateline(std::string_view line);
    bool active() const;
    scripttoken lexname();
    scripttoken lexnumber();
    scripttoken lexstring();
    scripttoken lexpunct();
    scripttoken faultat();

    std::optional<long long> binary(int level, undefined names);
    std::optional<long long> unary(undefined names);
    std::optional<long long> primary(undefined names);
    std::optional<long long> macrovalue(std::string const& name, undefined names);
    // The evaluation one level of parentheses or unary operators deeper; nothing past the
    // deepest level.
    template <typename evaluation> std::optional<long long> nested(evaluation evaluate);

    std::string_view source;
    std::size_t pos = 0;
    bool linestart = true;
    bool broken = false;
    bool preprocess;      // handles preprocessing lines (the script itself, not a macro value)
    bool conditionalline; // `defined` is an operator (the expression of an #if)
    int depth;
    macrotable ownmacros;
    macrotable* macros;
    std::size_t ownexpansionsleft = 0;
    std::size_t* expansionsleft; // macro expansions the whole script may still make
    int ownnesting = 0;
    int* nesting; // parentheses and unary operators open now, over all the lexers
    std::vector<conditional> conditionals;
    std::optional<scripttoken> ahead;
};

} // namespace vek::platform
