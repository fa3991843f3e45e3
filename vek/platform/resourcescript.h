// The resources of a module as written in its resource script (the .rc text form).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vek::platform {

// The parsed resources of one script. What is read:
// - STRINGTABLE blocks: optional LANGUAGE, CHARACTERISTICS, VERSION and memory options, then
//   BEGIN/END or { } around entries `id [,] "string" ...`. The id is a constant expression
//   (numbers in C notation, #define names, operators); adjacent literals are joined. The
//   strings keep the script's bytes (its ANSI code page); the escapes are "" for a quote and
//   \n \t \r \a \b \\ \" \' \ooo \xhh, an unknown escape stays as written, a backslash at
//   the end of a line joins the next one. A literal ends on its line: a line break inside it
//   is a fault. An L prefix is accepted and changes nothing.
// - #define constants, conditionals and the rest of the preprocessing lines (see
//   scriptlexer). #include lines are not followed: the build puts the local headers that a
//   script includes into the embedded text in their place.
// Other resources (dialogs, menus, icons, version blocks, ...) are skipped.
//
// String ids are 16-bit: an entry whose id lies outside 0..65535 is dropped. When an id comes
// twice, the first string stays.
//
// Malformed input ends the parse at the fault: what was read before it stays, complete()
// is false. Faults are those of scriptlexer, a STRINGTABLE entry whose id cannot be evaluated
// or has no string, an unknown option, and the end of the script inside a block or
// statement. Anything the parser does not know at the top level is skipped.
class resourcescript {
  public:
    resourcescript() = default;
    explicit resourcescript(std::string_view script);

    // The string of `id`, or null when the script has none.
    std::string const* findstring(unsigned long id) const;
    std::size_t stringcount() const { return strings.size(); }
    // True when the whole script was read without a fault.
    bool complete() const { return whole; }

  private:
    std::unordered_map<unsigned long, std::string> strings;
    bool whole = true;
};

} // namespace vek::platform
