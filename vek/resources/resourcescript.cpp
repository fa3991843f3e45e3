// The resources of a module as written in its resource script.
#include "vek/resources/resourcescript.h"

#include "vek/resources/scriptlexer.h"
#include "vek/resources/windowconstants.h"
#include "vek/windowsystem/winapi.h"

#include <optional>

namespace vek::platform {

namespace {

// Parses resource script text into three tables, of strings, dialogs and picture file names, which
// the find methods then search. The constructor runs the parser once: it defines the window
// constants in the lexer, then reads statement by statement and stores an entry when that entry
// has been read whole. Other resources are skipped by way of their file name or their BEGIN ...
// END block. A fault ends the parse but keeps what was stored before it, and `whole` tells whether
// the parse got through without one. The find methods return pointers into the tables, which last
// as long as the script object.
constexpr long long largeststringid = 0xFFFF;
// The starting style of a control, 0x50000000. The script's own terms are applied on top, so NOT
// WS_VISIBLE can take a bit away again.
constexpr unsigned long controlbase = WS_CHILD | WS_VISIBLE;

// The control statements other than CONTROL: class, default style, and how they are written.
struct controlstatement {
    // The order of the operands: textfirst is text, id, x, y, cx, cy; idfirst is the same without
    // the text; icon starts with a text too, but its cx and cy may be left out.
    enum form { textfirst, idfirst, icon };
    char const* keyword;
    char const* classname;
    unsigned long style;
    form shape;
};

// These styles are joined to controlbase before the statement's own style is read. An EDITTEXT
// without a style thus ends up with 0x50000000 | WS_BORDER | WS_TABSTOP = 0x50810000.
constexpr controlstatement controlstatements[] = {
    {"LTEXT", "STATIC", SS_LEFT | WS_GROUP, controlstatement::textfirst},
    {"RTEXT", "STATIC", SS_RIGHT | WS_GROUP, controlstatement::textfirst},
    {"CTEXT", "STATIC", SS_CENTER | WS_GROUP, controlstatement::textfirst},
    {"PUSHBUTTON", "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, controlstatement::textfirst},
    {"DEFPUSHBUTTON", "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, controlstatement::textfirst},
    {"PUSHBOX", "BUTTON", BS_PUSHBOX | WS_TABSTOP, controlstatement::textfirst},
    {"CHECKBOX", "BUTTON", BS_CHECKBOX | WS_TABSTOP, controlstatement::textfirst},
    {"AUTOCHECKBOX", "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, controlstatement::textfirst},
    {"STATE3", "BUTTON", BS_3STATE | WS_TABSTOP, controlstatement::textfirst},
    {"AUTO3STATE", "BUTTON", BS_AUTO3STATE | WS_TABSTOP, controlstatement::textfirst},
    {"RADIOBUTTON", "BUTTON", BS_RADIOBUTTON | WS_TABSTOP, controlstatement::textfirst},
    {"AUTORADIOBUTTON", "BUTTON", BS_AUTORADIOBUTTON | WS_TABSTOP, controlstatement::textfirst},
    {"GROUPBOX", "BUTTON", BS_GROUPBOX, controlstatement::textfirst},
    {"EDITTEXT", "EDIT", ES_LEFT | WS_BORDER | WS_TABSTOP, controlstatement::idfirst},
    {"COMBOBOX", "COMBOBOX", CBS_SIMPLE | WS_TABSTOP, controlstatement::idfirst},
    {"LISTBOX", "LISTBOX", LBS_NOTIFY | WS_BORDER, controlstatement::idfirst},
    {"SCROLLBAR", "SCROLLBAR", SBS_HORZ, controlstatement::idfirst},
    {"ICON", "STATIC", SS_ICON, controlstatement::icon},
};

// The classes a CONTROL may name by a bare word or by the number of a predefined class.
struct predefinedclass {
    char const* name;
    long long ordinal;
};

constexpr predefinedclass predefinedclasses[] = {
    {"BUTTON", 0x80},  {"EDIT", 0x81},      {"STATIC", 0x82},
    {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85},
};

// Looks at the current token without consuming it; callers step over it themselves. The options
// are accepted and have no effect on what is stored.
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

bool ispunct(scripttoken const& token, char const* text) {
    return token.type == scripttoken::punct && token.text == text;
}

// Puts the kind above the 16 bits of the id, so an icon and a bitmap may share an id: with id 5,
// IMAGE_ICON (1) gives 0x10005 and IMAGE_BITMAP (0) gives 5. The id must fit in 16 bits, or it
// would run into the kind.
unsigned long imagekey(unsigned long id, unsigned long kind) {
    return kind << 16 | id;
}

// Reads statements one at a time; each returns false at a fault, which ends the parse.
class scriptparser {
  public:
    scriptparser(std::string_view script, std::unordered_map<unsigned long, std::string>& strings,
                 std::unordered_map<unsigned long, dialogtemplate>& dialogs,
                 std::unordered_map<unsigned long, std::string>& images)
        : lexer(script), strings(strings), dialogs(dialogs), images(images) {
        for (std::size_t i = 0; i < windowconstantcount; ++i) {
            // Where long has 32 bits, a constant with the top bit set, such as 0x80000000, is
            // defined as a negative number. style() cuts its terms to 32 bits, so the flags come
            // out the same either way.
            lexer.define(windowconstants[i].name,
                         static_cast<long long>(static_cast<long>(windowconstants[i].value)));
        }
    }

    // Statements write to the tables as they go, so after a false result the entries read before
    // the fault are still there. The lexer is asked as well, since its own faults need not make a
    // statement fail.
    bool parse() {
        while (lexer.peek().type != scripttoken::end) {
            if (!statement()) {
                return false;
            }
        }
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
        // Tested after the keywords above, which would otherwise be taken for the name of a
        // resource.
        scripttoken::kind type = lexer.peek().type;
        if (type == scripttoken::name || type == scripttoken::number) {
            return resource();
        }
        // A token that cannot begin a statement is stepped over, so stray punctuation is no fault.
        lexer.next();
        return true;
    }

    // Reads the two numbers after LANGUAGE; the caller has already consumed the keyword. The
    // values are dropped: all languages share the same tables, so an entry is told apart by its id
    // alone.
    bool language() {
        if (!lexer.expression(scriptlexer::undefined::zero)) {
            return false;
        }
        if (!ispunct(lexer.next(), ",")) {
            return false;
        }
        return lexer.expression(scriptlexer::undefined::zero).has_value();
    }

    // Both spellings of a block's ends are equal, and a block opened with one may be closed with
    // the other. Neither test consumes the token.
    bool isbegin() { return lexer.at("BEGIN") || ispunct(lexer.peek(), "{"); }
    bool isend() { return lexer.at("END") || ispunct(lexer.peek(), "}"); }

    // Consumes its own keyword, unlike language(). Options may come in any order before BEGIN;
    // anything else there is a fault.
    bool stringtable() {
        lexer.next();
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
            // The end of the text is checked first, so a table without END is a fault; the entries
            // stored up to there remain.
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
        // The comma between id and text is optional.
        if (ispunct(lexer.peek(), ",")) {
            lexer.next();
        }
        std::optional<std::string> value = literals();
        if (!value) {
            return false;
        }
        // An id out of range is read to its end and dropped, so the entries after it still load.
        // For a repeated id try_emplace keeps the first string.
        if (*id >= 0 && *id <= largeststringid) {
            strings.try_emplace(static_cast<unsigned long>(*id), std::move(*value));
        }
        return true;
    }

    // One or more adjacent string literals, or a name #defined to them.
    std::optional<std::string> literals() {
        if (lexer.peek().type == scripttoken::name) {
            // The name is consumed whether or not it is defined; an undefined one gives nothing,
            // which callers treat as a fault.
            return lexer.definedstring(lexer.next().text);
        }
        if (lexer.peek().type != scripttoken::string) {
            return std::nullopt;
        }
        std::string bytes;
        // Adjacent literals are joined with nothing between them: "Wrap" "ped" gives "Wrapped".
        while (lexer.peek().type == scripttoken::string) {
            bytes += lexer.next().text;
        }
        return bytes;
    }

    // `name type ...`: a resource this parser does not read. It is either one file name, or
    // options up to a BEGIN ... END block.
    bool resource() {
        scripttoken name = lexer.next();
        if (lexer.peek().type == scripttoken::end) {
            return false;
        }
        // Left unconsumed, so that statement() reads the string table next; the token before it is
        // simply dropped.
        if (lexer.at("STRINGTABLE")) {
            return true;
        }
        if (lexer.at("DIALOG") || lexer.at("DIALOGEX")) {
            // A dialog whose name has no numeric value cannot be looked up by id, so it falls
            // through to the skipping below and is no fault.
            std::optional<long long> id = name.type == scripttoken::number
                                              ? std::optional<long long>(name.value)
                                              : lexer.valueof(name.text);
            if (id) {
                bool extended = lexer.at("DIALOGEX");
                lexer.next();
                return dialog(*id, extended);
            }
        }
        // The type has to be read before next() moves past it. For types other than ICON and
        // BITMAP `kind` has no meaning, and `picture` keeps it from being used.
        bool const picture = lexer.at("ICON") || lexer.at("BITMAP");
        unsigned long const kind = lexer.at("ICON") ? IMAGE_ICON : IMAGE_BITMAP;
        lexer.next();
        while (ismemoryoption(lexer)) {
            lexer.next();
        }
        if (picture && lexer.peek().type == scripttoken::string) {
            image(name, kind, lexer.next().text);
            return true;
        }
        if (lexer.peek().type == scripttoken::string) {
            lexer.next();
            return true;
        }
        while (!isbegin()) {
            if (lexer.peek().type == scripttoken::end) {
                return false;
            }
            // A resource with neither a file name nor a block must not swallow the string table
            // that follows it.
            if (lexer.at("STRINGTABLE")) {
                return true;
            }
            lexer.next();
        }
        return skipblock();
    }

    // `id ICON "file"` or `id BITMAP "file"`: the picture's file name, by kind and id.
    // NOLINTNEXTLINE(performance-unnecessary-value-param): file is moved into the table.
    void image(scripttoken const& name, unsigned long kind, std::string file) {
        std::optional<long long> id = name.type == scripttoken::number
                                          ? std::optional<long long>(name.value)
                                          : lexer.valueof(name.text);
        // A picture without a usable id is ignored, not a fault. What is stored is the file name
        // alone, which loadimage later looks up among the embedded files; the first entry for a
        // kind and id wins.
        if (id && *id >= 0 && *id <= largeststringid) {
            images.try_emplace(imagekey(static_cast<unsigned long>(*id), kind), std::move(file));
        }
    }

    bool skipblock() {
        int depth = 0;
        // The caller stands at the opening BEGIN, so the first round raises depth to 1 and the
        // loop cannot end early. Nested blocks are counted: BEGIN BEGIN END END goes 1, 2, 1, 0.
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

    // Consumes a comma if there is one and otherwise leaves the token alone. It therefore serves
    // both to demand a comma and to ask whether an optional part follows.
    bool comma() {
        if (!ispunct(lexer.peek(), ",")) {
            return false;
        }
        lexer.next();
        return true;
    }

    // Numbers separated by commas, as many as `values` holds.
    bool numbers(long* values, int count) {
        for (int i = 0; i < count; ++i) {
            if (i > 0 && !comma()) {
                return false;
            }
            std::optional<long long> value = lexer.expression();
            if (!value) {
                return false;
            }
            // Values read before a fault stay in the array, so callers must not use it after a
            // false result.
            values[i] = static_cast<long>(*value);
        }
        return true;
    }

    // Terms joined by `|`, each an expression or NOT and one, applied to `value` in order.
    bool style(unsigned long& value) {
        for (;;) {
            bool clear = lexer.at("NOT");
            if (clear) {
                lexer.next();
            }
            // Reads a single term and not a whole expression, because NOT applies to one term and
            // the `|` has to be left for this loop.
            std::optional<long long> term = lexer.term();
            if (!term) {
                return false;
            }
            unsigned long bits = static_cast<unsigned long>(*term) & 0xFFFFFFFFul;
            // Order matters, and `value` starts with the caller's defaults: 0x50000000 with `NOT
            // WS_VISIBLE | WS_BORDER` becomes 0x40000000 and then 0x40800000.
            value = clear ? value & ~bits : value | bits;
            if (!ispunct(lexer.peek(), "|")) {
                return true;
            }
            lexer.next();
        }
    }

    // A text: string literals, or a name or number standing for a resource ("#id").
    std::optional<std::string> text() {
        if (lexer.peek().type == scripttoken::string) {
            return literals();
        }
        if (lexer.peek().type == scripttoken::name) {
            // The name is only peeked at, because if it does not stand for a string, expression()
            // below still has to read it as a number: a name defined as 12 gives "#12".
            std::string name = lexer.peek().text;
            if (std::optional<std::string> defined = lexer.definedstring(name)) {
                lexer.next();
                return defined;
            }
        }
        std::optional<long long> value = lexer.expression();
        if (!value) {
            return std::nullopt;
        }
        // Appended rather than "#" + text: GCC 12 at -O3 warns falsely (-Wrestrict) about the
        // copy that operator+ of a literal and a string inlines.
        std::string numbered(1, '#');
        numbered += std::to_string(*value);
        return numbered;
    }

    std::optional<std::string> classname() {
        if (lexer.peek().type == scripttoken::string) {
            return literals();
        }
        if (lexer.peek().type == scripttoken::name) {
            // Predefined names are tried before defined strings, and the result has the table's
            // spelling.
            for (predefinedclass const& c : predefinedclasses) {
                if (lexer.at(c.name)) {
                    lexer.next();
                    return std::string(c.name);
                }
            }
            std::string name = lexer.next().text;
            if (std::optional<std::string> defined = lexer.definedstring(name)) {
                return defined;
            }
            // A name that is neither predefined nor defined as a string is taken as the class name
            // itself.
            return name;
        }
        std::optional<long long> ordinal = lexer.expression();
        if (!ordinal) {
            return std::nullopt;
        }
        for (predefinedclass const& c : predefinedclasses) {
            if (c.ordinal == *ordinal) {
                return std::string(c.name);
            }
        }
        // A number has to be one of the table's, as 0x81 is for "EDIT"; another one is a fault.
        return std::nullopt;
    }

    // Builds the template in a local and stores it after the END, so a fault halfway leaves no
    // partial dialog in the table. The caller has consumed the name and the DIALOG or DIALOGEX
    // keyword.
    bool dialog(long long id, bool extended) {
        dialogtemplate made;
        made.extended = extended;
        made.style = WS_POPUP | WS_BORDER | WS_SYSMENU;
        while (ismemoryoption(lexer)) {
            lexer.next();
        }
        long frame[4];
        if (!numbers(frame, 4)) {
            return false;
        }
        made.x = frame[0];
        made.y = frame[1];
        made.cx = frame[2];
        made.cy = frame[3];
        // A help id after the frame belongs to DIALOGEX. In a plain DIALOG the comma stays unread
        // and dialogoption() then fails on it.
        if (extended && comma()) {
            std::optional<long long> help = lexer.expression();
            if (!help) {
                return false;
            }
            made.helpid = static_cast<unsigned long>(*help);
        }
        bool captioned = false;
        while (!isbegin()) {
            if (lexer.peek().type == scripttoken::end || !dialogoption(made, captioned)) {
                return false;
            }
        }
        // Added after all options are read, because a STYLE that follows CAPTION or FONT starts
        // again from 0 and would wipe these bits.
        if (captioned) {
            made.style |= WS_CAPTION;
        }
        if (made.hasfont) {
            made.style |= DS_SETFONT;
        }
        lexer.next();
        while (!isend()) {
            if (lexer.peek().type == scripttoken::end || !control(made)) {
                return false;
            }
        }
        lexer.next();
        // The first dialog of an id is kept. One with an id out of range is parsed in full and
        // dropped, so the parse can go on behind it.
        if (id >= 0 && id <= largeststringid) {
            dialogs.try_emplace(static_cast<unsigned long>(id), std::move(made));
        }
        return true;
    }

    // Reads one option line; an unknown keyword is a fault. Repeated options are allowed, and the
    // later value replaces the earlier one.
    bool dialogoption(dialogtemplate& made, bool& captioned) {
        if (lexer.at("STYLE")) {
            lexer.next();
            // A STYLE replaces the default style set by dialog() and does not add to it.
            made.style = 0;
            return style(made.style);
        }
        if (lexer.at("EXSTYLE")) {
            lexer.next();
            made.exstyle = 0;
            return style(made.exstyle);
        }
        if (lexer.at("CAPTION")) {
            lexer.next();
            std::optional<std::string> caption = literals();
            // Noted apart from the text, so that CAPTION "" still gives the dialog a caption bar.
            captioned = true;
            made.caption = caption.value_or("");
            return caption.has_value();
        }
        if (lexer.at("FONT")) {
            lexer.next();
            return font(made);
        }
        if (lexer.at("CLASS") || lexer.at("MENU")) {
            bool isclass = lexer.at("CLASS");
            lexer.next();
            // text() also takes numbers here: MENU 5 is stored as "#5".
            std::optional<std::string> name = text();
            (isclass ? made.classname : made.menu) = name.value_or("");
            return name.has_value();
        }
        if (lexer.at("LANGUAGE")) {
            lexer.next();
            return language();
        }
        if (lexer.at("CHARACTERISTICS") || lexer.at("VERSION")) {
            lexer.next();
            return lexer.expression(scriptlexer::undefined::zero).has_value();
        }
        return false;
    }

    // Reads `size, "face"` and then up to three numbers: weight, italic, character set. Those left
    // out are 0. For `8, "Sans", 700, 1` the font gets weight 700, italic on and character set 0.
    bool font(dialogtemplate& made) {
        std::optional<long long> size = lexer.expression();
        if (!size || !comma()) {
            return false;
        }
        std::optional<std::string> face = literals();
        if (!face) {
            return false;
        }
        made.hasfont = true;
        made.fontsize = static_cast<unsigned short>(*size);
        made.fontname = *face;
        long extra[3] = {0, 0, 0};
        // The count is tested before comma(), so a fourth comma is not consumed here and makes
        // dialogoption() fail.
        for (int i = 0; i < 3 && comma(); ++i) {
            std::optional<long long> value = lexer.expression();
            if (!value) {
                return false;
            }
            extra[i] = static_cast<long>(*value);
        }
        made.fontweight = static_cast<unsigned short>(extra[0]);
        made.fontitalic = extra[1] != 0;
        made.fontcharset = static_cast<unsigned char>(extra[2]);
        return true;
    }

    // The optional tail of a control: `, style [, exstyle [, help id]]`.
    bool controltail(dialogcontrol& made, bool withstyle) {
        if (withstyle) {
            // The parts can be left out from the end only: a missing comma means the control is
            // complete, while a comma with nothing readable after it is a fault.
            if (!comma()) {
                return true;
            }
            if (!style(made.style)) {
                return false;
            }
        }
        if (!comma()) {
            return true;
        }
        if (!style(made.exstyle)) {
            return false;
        }
        if (!comma()) {
            return true;
        }
        std::optional<long long> help = lexer.expression();
        made.helpid = static_cast<unsigned long>(help.value_or(0));
        return help.has_value();
    }

    bool controlid(dialogcontrol& made, bool extended) {
        std::optional<long long> id = lexer.expression();
        if (!id) {
            return false;
        }
        // An id of -1 becomes 0xFFFF in a DIALOG and 0xFFFFFFFF in a DIALOGEX. The wider mask
        // matters too, where unsigned long has 64 bits.
        made.id = static_cast<unsigned long>(*id) & (extended ? 0xFFFFFFFFul : 0xFFFFul);
        return true;
    }

    // Reads one control statement and appends it to the dialog once it is complete, so controls
    // keep the order of the script. A keyword that is not in the table ends the parse.
    bool control(dialogtemplate& dialog) {
        dialogcontrol made;
        made.style = controlbase;
        if (lexer.at("CONTROL")) {
            lexer.next();
            std::optional<std::string> title = text();
            // A CONTROL is written as text, id, class, style, x, y, cx, cy and then the optional
            // exstyle and help id.
            if (!title || !comma() || !controlid(made, dialog.extended) || !comma()) {
                return false;
            }
            std::optional<std::string> name = classname();
            if (!name || !comma() || !style(made.style) || !comma()) {
                return false;
            }
            long frame[4];
            if (!numbers(frame, 4)) {
                return false;
            }
            made.text = *title;
            made.classname = *name;
            place(made, frame);
            // False because the style of a CONTROL came before its frame; the tail starts with the
            // exstyle.
            if (!controltail(made, false)) {
                return false;
            }
            dialog.controls.push_back(std::move(made));
            return true;
        }
        for (controlstatement const& statement : controlstatements) {
            if (lexer.at(statement.keyword)) {
                lexer.next();
                return knowncontrol(dialog, statement, made);
            }
        }
        return false;
    }

    bool knowncontrol(dialogtemplate& dialog, controlstatement const& statement,
                      dialogcontrol& made) {
        made.classname = statement.classname;
        // Must come before controltail(), whose NOT terms can then clear the statement's defaults.
        made.style |= statement.style;
        if (statement.shape != controlstatement::idfirst) {
            std::optional<std::string> title = text();
            if (!title || !comma()) {
                return false;
            }
            made.text = *title;
        }
        if (!controlid(made, dialog.extended) || !comma()) {
            return false;
        }
        // Zeroed because an ICON may stop after x and y; its cx and cy then stay 0.
        long frame[4] = {0, 0, 0, 0};
        if (statement.shape == controlstatement::icon) {
            if (!numbers(frame, 2)) {
                return false;
            }
            // A comma after y commits the statement to both cx and cy; a style can follow only
            // after them.
            if (comma() && (!numbers(frame + 2, 2) || !controltail(made, true))) {
                return false;
            }
        } else if (!numbers(frame, 4) || !controltail(made, true)) {
            return false;
        }
        place(made, frame);
        dialog.controls.push_back(std::move(made));
        return true;
    }

    static void place(dialogcontrol& made, long const* frame) {
        made.x = frame[0];
        made.y = frame[1];
        made.cx = frame[2];
        made.cy = frame[3];
    }

    scriptlexer lexer;
    // The tables belong to the resourcescript being constructed; the parser fills them and does
    // not outlive the constructor.
    std::unordered_map<unsigned long, std::string>& strings;
    std::unordered_map<unsigned long, dialogtemplate>& dialogs;
    std::unordered_map<unsigned long, std::string>& images;
};

} // namespace

resourcescript::resourcescript(std::string_view script) {
    // Runs in the constructor's body, when the tables the parser refers to already exist.
    scriptparser parser(script, strings, dialogs, images);
    whole = parser.parse();
}

std::string const* resourcescript::findstring(unsigned long id) const {
    // Needs no range check: ids above 0xFFFF were never stored, so they are simply not found.
    auto found = strings.find(id);
    return found == strings.end() ? nullptr : &found->second;
}

std::string const* resourcescript::findimage(unsigned long id, unsigned long kind) const {
    // Without this check a large id would spill into the kind: bitmap 0x10005 has the same key as
    // icon 5.
    if (id > static_cast<unsigned long>(largeststringid)) {
        return nullptr;
    }
    auto found = images.find(imagekey(id, kind));
    return found == images.end() ? nullptr : &found->second;
}

dialogtemplate const* resourcescript::finddialog(unsigned long id) const {
    auto found = dialogs.find(id);
    // Points into this script's table. loaddialog wraps it in a shared_ptr that shares ownership
    // of the script, which keeps the template alive after the cache has dropped it.
    return found == dialogs.end() ? nullptr : &found->second;
}

} // namespace vek::platform
