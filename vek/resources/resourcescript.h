// The resources of a module as written in its resource script (the .rc text form).
#pragma once

#include "vek/resources/dialogtemplate.h"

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
// - DIALOG and DIALOGEX templates with a numeric id (a number or a #define name): memory
//   options, `x, y, cx, cy` (and a help id for DIALOGEX), the statements STYLE, EXSTYLE,
//   CAPTION, FONT (size, face, and for DIALOGEX weight, italic, character set), CLASS, MENU,
//   LANGUAGE, CHARACTERISTICS and VERSION, then BEGIN/END or { } around controls: CONTROL
//   (text, id, class, style, x, y, cx, cy [, exstyle [, help id]]) and the statements LTEXT,
//   RTEXT, CTEXT, PUSHBUTTON, DEFPUSHBUTTON, PUSHBOX, CHECKBOX, AUTOCHECKBOX, STATE3,
//   AUTO3STATE, RADIOBUTTON, AUTORADIOBUTTON, GROUPBOX (text, id, x, y, cx, cy [, style
//   [, exstyle [, help id]]]), EDITTEXT, COMBOBOX, LISTBOX, SCROLLBAR (id first) and ICON
//   (text, id, x, y [, cx, cy [, style [, exstyle]]]). Styles are terms joined by `|`, each a
//   constant expression or NOT and one, which clears its bits; the WS_, DS_, ES_, BS_, SS_,
//   CBS_, LBS_, SBS_, TBS_ and PBS_ names, TCS_FOCUSNEVER, IDOK ... IDHELP and IDC_STATIC are
//   known with their Win32 values. A control statement's style adds to WS_CHILD | WS_VISIBLE and
//   its own defaults. Dialogs named by a word that is not #defined are skipped.
// - `id ICON "file"` and `id BITMAP "file"` (memory options allowed before the name): the file
//   name of a picture, kept as written; icons and bitmaps have ids of their own.
// Other resources (menus, version blocks, ...) are skipped.
//
// String and dialog ids are 16-bit: an entry whose id lies outside 0..65535 is dropped. When
// an id comes twice, the first one stays.
//
// Malformed input ends the parse at the fault: what was read before it stays, complete()
// is false. Faults are those of scriptlexer, a STRINGTABLE entry whose id cannot be evaluated
// or has no string, an unknown option, and the end of the script inside a block or
// statement, and in a dialog a control or statement that cannot be read. Anything the parser does
// not know at the top level is skipped.
class resourcescript {
  public:
    resourcescript() = default;
    explicit resourcescript(std::string_view script);

    // The string of `id`, or null when the script has none.
    std::string const* findstring(unsigned long id) const;
    std::size_t stringcount() const { return strings.size(); }
    // The dialog template of `id`, or null.
    dialogtemplate const* finddialog(unsigned long id) const;
    std::size_t dialogcount() const { return dialogs.size(); }
    // The file name of the ICON (kind IMAGE_ICON) or BITMAP (IMAGE_BITMAP) resource `id`, or null.
    std::string const* findimage(unsigned long id, unsigned long kind) const;
    // True when the whole script was read without a fault.
    bool complete() const { return whole; }

  private:
    std::unordered_map<unsigned long, std::string> strings;
    std::unordered_map<unsigned long, dialogtemplate> dialogs;
    std::unordered_map<unsigned long, std::string> images;
    bool whole = true;
};

} // namespace vek::platform
