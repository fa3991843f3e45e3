// The open and save dialogs: a folder's list (its folders first), a name field, the checks of the
// flags.
#include "vek/windowsystem/dialogs/commondialogs.h"

#include "vek/platform/files.h"
#include "vek/windowsystem/dialogs/dialogbuilder.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace vek::platform {

namespace {

// Runs the open and save dialogs over one shared state. runfiledialog checks the record, picks the
// start folder and patterns, and runs fileproc, which fills the list and passes commands on.
// Picking files writes their names into the name field, and confirm reads that field back, so
// typed and picked names take the same path. A folder name opens the folder; names that pass the
// checks are packed into `result` before the dialog ends. The caller's record is written after the
// dialog has closed, and only if the result fits.
constexpr long folderid = 1088;
constexpr long listid = 1120;
constexpr long nameid = 1152;

// Lives on the stack of runfiledialog while the dialog runs. An index in the list box is also an
// index into `entries`, so the two must be refilled together. `result` holds its closing NULs as
// part of its size.
struct filedialogstate {
    openfilenameinfo* info = nullptr;
    bool save = false;
    std::string folder; // system form, ending with "\"
    std::vector<std::string> patterns;
    std::vector<direntry> entries; // in the list's order
    std::string result;
    unsigned short fileoffset = 0;
    unsigned short fileextension = 0;
};

bool multiple(filedialogstate const& state) {
    return (state.info->flags & OFN_ALLOWMULTISELECT) != 0;
}

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
// above 127 give where char is signed.
char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Wild cards "*" and "?" without regard to ASCII case; "*.*" matches every name.
bool matches(char const* pattern, char const* name) {
    // The recursion comes back through this test, so the tail of a pattern counts too: "a*.*"
    // matches "abc", which has no dot.
    if (std::strcmp(pattern, "*.*") == 0) {
        return true;
    }
    if (*pattern == '\0') {
        return *name == '\0';
    }
    if (*pattern == '*') {
        // A star either stands for nothing more, or takes one character of the name and is tried
        // again.
        return matches(pattern + 1, name) || (*name != '\0' && matches(pattern, name + 1));
    }
    return *name != '\0' && (*pattern == '?' || lower(*pattern) == lower(*name)) &&
           matches(pattern + 1, name + 1);
}

// The patterns of the chosen pair of the filter list; every file without a filter.
std::vector<std::string> chosenpatterns(char const* filter, unsigned long index) {
    std::vector<std::string> patterns;
    if (filter != nullptr) {
        unsigned long pair = 1;
        // Each round steps over one description and its patterns. With
        // "A\0*.tga;*.bmp\0B\0*.txt\0\0" and index 2, the first round skips to "B" and the second
        // yields "*.txt".
        for (char const* p = filter; *p != '\0'; ++pair) {
            char const* pattern = p + std::strlen(p) + 1;
            if (*pattern == '\0') {
                break;
            }
            if (pair == (index == 0 ? 1 : index)) {
                std::string const list = pattern;
                std::size_t start = 0;
                while (start <= list.size()) {
                    std::size_t stop = list.find(';', start);
                    if (stop == std::string::npos) {
                        stop = list.size();
                    }
                    // Empty pieces, as in "*.tga;;*.bmp", are left out.
                    if (stop > start) {
                        patterns.push_back(list.substr(start, stop - start));
                    }
                    start = stop + 1;
                }
                break;
            }
            p = pattern + std::strlen(pattern) + 1;
        }
    }
    // Reached without a filter, with an index past the last pair, or when the pair has no usable
    // pattern.
    if (patterns.empty()) {
        patterns.push_back("*.*");
    }
    return patterns;
}

bool isfolder(std::string const& systempath) {
    attributes found;
    return getattributes(systempath, found) && found.folder;
}

bool isfile(std::string const& systempath) {
    attributes found;
    return getattributes(systempath, found) && !found.folder;
}

// The part of a system path that ".." never climbs above: "X:" or "\\server\share".
std::size_t rootlength(std::string const& path) {
    if (path.size() >= 2 && path[1] == ':') {
        return 2;
    }
    if (path.rfind("\\\\", 0) == 0) {
        std::size_t const server = path.find('\\', 2);
        if (server == std::string::npos) {
            return path.size();
        }
        std::size_t const share = path.find('\\', server + 1);
        return share == std::string::npos ? path.size() : share;
    }
    return 0;
}

// A full system path with "." and ".." taken out and "/" written "\".
std::string normalised(std::string path) {
    for (char& c : path) {
        c = c == '/' ? '\\' : c;
    }
    std::size_t const root = rootlength(path);
    std::vector<std::string> items;
    std::size_t start = root;
    while (start < path.size()) {
        std::size_t stop = path.find('\\', start);
        if (stop == std::string::npos) {
            stop = path.size();
        }
        std::string const item = path.substr(start, stop - start);
        if (item == "..") {
            // At the root there is nothing left to take away, so a further ".." is ignored:
            // "X:\a\..\..\b" gives "X:\b".
            if (!items.empty()) {
                items.pop_back();
            }
        } else if (!item.empty() && item != ".") {
            items.push_back(item);
        }
        start = stop + 1;
    }
    std::string out = path.substr(0, root);
    for (std::string const& item : items) {
        out += "\\" + item;
    }
    // A bare root gets its backslash back, "X:" becoming "X:\"; other results end without one.
    return out.size() == root ? out + "\\" : out;
}

// Gives the closing backslash that `folder` in the state must have, since names are appended to it
// directly. normalised returns at least "\", so back() has a character to read.
std::string asfolder(std::string const& path) {
    std::string folder = normalised(path);
    return folder.back() == '\\' ? folder : folder + "\\";
}

// A typed name in the folder shown, unless it is a full path or starts at the drive's root.
std::string resolved(filedialogstate const& state, std::string const& name) {
    // A drive without a backslash is read from its root: "X:a.tga" becomes "X:\a.tga".
    if ((name.size() >= 2 && name[1] == ':') || name.rfind("\\\\", 0) == 0) {
        return normalised(name);
    }
    if (!name.empty() && (name[0] == '\\' || name[0] == '/')) {
        return normalised(state.folder.substr(0, rootlength(state.folder)) + name);
    }
    return normalised(state.folder + name);
}

// Names in double quotes each, or the whole text as one name.
std::vector<std::string> typednames(std::string const& text) {
    std::vector<std::string> names;
    // Without quotes, spaces inside the text belong to the name and just those at the ends are
    // cut.
    if (text.find('"') == std::string::npos) {
        std::size_t const first = text.find_first_not_of(' ');
        std::size_t const last = text.find_last_not_of(' ');
        if (first != std::string::npos) {
            names.push_back(text.substr(first, last - first + 1));
        }
        return names;
    }
    std::size_t open = text.find('"');
    while (open != std::string::npos) {
        std::size_t const close = text.find('"', open + 1);
        // A quote without a partner ends the search; the names found before it are kept. Text
        // between the quoted names is skipped.
        if (close == std::string::npos) {
            break;
        }
        if (close > open + 1) {
            names.push_back(text.substr(open + 1, close - open - 1));
        }
        open = text.find('"', close + 1);
    }
    return names;
}

std::string withdefext(filedialogstate const& state, std::string const& name) {
    char const* defext = state.info->defext;
    std::size_t const slash = name.find_last_of('\\');
    // A dot counts as the start of an extension only after the last backslash, so "X:\a.b\c" still
    // gets the default one.
    std::size_t const dot = name.find_last_of('.');
    bool const hasextension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (defext == nullptr || *defext == '\0' || hasextension) {
        return name;
    }
    return name + "." + defext;
}

void filllist(unsigned long dialog, filedialogstate& state) {
    unsigned long const list = getdlgitem(dialog, listid);
    sendmessage(list, LB_RESETCONTENT, 0, 0);
    state.entries.clear();
    direntry entry;
    dirsearch* search = searchfirst(state.folder + "*.*", entry);
    for (bool more = search != nullptr; more; more = searchnext(search, entry)) {
        // Folders are shown whatever the patterns say, so the user can still move around. "." is
        // dropped, while ".." stays as the way up.
        bool shown = entry.folder ? entry.name != "."
                                  : std::any_of(state.patterns.begin(), state.patterns.end(),
                                                [&](std::string const& p) {
                                                    return matches(p.c_str(), entry.name.c_str());
                                                });
        if (shown) {
            state.entries.push_back(entry);
        }
    }
    if (search != nullptr) {
        searchclose(search);
    }
    // Folders move to the front and both groups keep the order of the search. The lines are added
    // from the sorted entries, and the list box has no sorting style, so the indices agree.
    std::stable_partition(state.entries.begin(), state.entries.end(),
                          [](direntry const& e) { return e.folder; });
    for (direntry const& e : state.entries) {
        std::string const line = e.folder ? e.name + "\\" : e.name;
        sendmessage(list, LB_ADDSTRING, 0, reinterpret_cast<longptr>(line.c_str()));
    }
    setwindowtext(getdlgitem(dialog, folderid), state.folder.c_str());
}

void openfolder(unsigned long dialog, filedialogstate& state, std::string const& folder) {
    // asfolder resolves "..": from "X:\a\" the path "X:\a\.." becomes "X:\".
    state.folder = asfolder(folder);
    filllist(dialog, state);
    // The old name belonged to the folder just left.
    setwindowtext(getdlgitem(dialog, nameid), "");
}

std::vector<long> selecteditems(unsigned long dialog, filedialogstate const& state) {
    unsigned long const list = getdlgitem(dialog, listid);
    std::vector<long> items;
    // The two kinds of list box need different messages; the test is the same one that chooses the
    // style in filetemplate.
    if (multiple(state)) {
        long const count = sendmessage(list, LB_GETSELCOUNT, 0, 0);
        if (count > 0) {
            std::vector<int> chosen(static_cast<std::size_t>(count));
            long const got = sendmessage(list, LB_GETSELITEMS, static_cast<unsigned long>(count),
                                         reinterpret_cast<longptr>(chosen.data()));
            // An error comes back as a negative number and is taken as no items.
            items.assign(chosen.begin(), chosen.begin() + std::max(0L, got));
        }
    } else if (long const current = sendmessage(list, LB_GETCURSEL, 0, 0); current >= 0) {
        items.push_back(current);
    }
    return items;
}

// The files picked in the list go into the name field, quoted when there are several.
void takeselection(unsigned long dialog, filedialogstate const& state) {
    std::vector<std::string> names;
    for (long item : selecteditems(dialog, state)) {
        if (item >= 0 && static_cast<std::size_t>(item) < state.entries.size() &&
            !state.entries[static_cast<std::size_t>(item)].folder) {
            names.push_back(state.entries[static_cast<std::size_t>(item)].name);
        }
    }
    // With only folders picked, the name field keeps what it had.
    if (names.empty()) {
        return;
    }
    std::string text;
    if (names.size() == 1) {
        text = names[0];
    } else {
        // Written in the form typednames reads: two files give "a.tga" "b.tga", quotes included.
        for (std::string const& name : names) {
            text += (text.empty() ? "\"" : " \"") + name + "\"";
        }
    }
    setwindowtext(getdlgitem(dialog, nameid), text.c_str());
}

bool acceptable(filedialogstate const& state, std::string const& full) {
    std::size_t const slash = full.find_last_of('\\');
    // Keeps the backslash, so for a file at the root the folder tested is "X:\" and not "X:".
    std::string const folder = full.substr(0, slash + 1);
    if ((state.info->flags & OFN_PATHMUSTEXIST) != 0 && !isfolder(folder)) {
        return false;
    }
    if ((state.info->flags & OFN_FILEMUSTEXIST) != 0 && !isfile(full)) {
        return false;
    }
    // Whatever the flags, a name that belongs to a folder is refused as a file.
    return !isfolder(full);
}

// For "X:\a\b.tga" the last backslash is at 4 and the dot at 6, so fileoffset is 5 and
// fileextension 7. A dot in a folder's name gives 0.
void setsingleresult(filedialogstate& state, std::string const& full) {
    std::size_t const slash = full.find_last_of('\\');
    std::size_t const dot = full.find_last_of('.');
    state.result = full;
    state.result.push_back('\0');
    state.fileoffset = static_cast<unsigned short>(slash + 1);
    state.fileextension =
        static_cast<unsigned short>(dot != std::string::npos && dot > slash ? dot + 1 : 0);
}

void setseveralresult(filedialogstate& state, std::vector<std::string> const& names) {
    std::string folder = state.folder;
    // "X:\pics\" loses its closing backslash, but a root such as "X:\" keeps it: its 3 characters
    // are not more than 2 + 1.
    if (folder.size() > rootlength(folder) + 1) {
        folder.pop_back();
    }
    state.result = folder;
    state.result.push_back('\0');
    // Taken after the NUL is added, so it points at the first name: "X:\pics" and its NUL give 8.
    state.fileoffset = static_cast<unsigned short>(state.result.size());
    state.fileextension = 0;
    for (std::string const& name : names) {
        state.result += name;
        state.result.push_back('\0');
    }
    state.result.push_back('\0');
}

// OK: a folder opens; names that pass the checks end the dialog; anything else beeps.
void confirm(unsigned long dialog, filedialogstate& state) {
    std::vector<std::string> names = typednames(windowtext(getdlgitem(dialog, nameid)));
    if (names.empty()) {
        return;
    }
    if (names.size() == 1) {
        std::string const full = resolved(state, names[0]);
        // Tested before the default extension is added; otherwise typing the name of a folder
        // would look for a file such as "pics.tga" instead of opening it.
        if (isfolder(full)) {
            openfolder(dialog, state, full);
            return;
        }
        std::string const named = withdefext(state, full);
        if (!acceptable(state, named)) {
            messagebeep(MB_ICONEXCLAMATION);
            return;
        }
        setsingleresult(state, named);
        enddialog(dialog, IDOK);
        return;
    }
    if (!multiple(state)) {
        messagebeep(MB_ICONEXCLAMATION);
        return;
    }
    for (std::string& name : names) {
        name = withdefext(state, name);
        // The result has room for one folder only, so with several names each must be a plain name
        // in the folder shown. The first one that fails stops the whole confirmation.
        if (name.find_first_of("\\/:") != std::string::npos ||
            !acceptable(state, state.folder + name)) {
            messagebeep(MB_ICONEXCLAMATION);
            return;
        }
    }
    setseveralresult(state, names);
    enddialog(dialog, IDOK);
}

void listcommand(unsigned long dialog, filedialogstate& state, unsigned long code) {
    if (code == LBN_SELCHANGE) {
        takeselection(dialog, state);
        return;
    }
    if (code != LBN_DBLCLK) {
        return;
    }
    // The caret index works for both kinds of list, while LB_GETCURSEL is meant for single
    // selection.
    long const current = sendmessage(getdlgitem(dialog, listid), LB_GETCARETINDEX, 0, 0);
    if (current >= 0 && static_cast<std::size_t>(current) < state.entries.size() &&
        state.entries[static_cast<std::size_t>(current)].folder) {
        openfolder(dialog, state,
                   state.folder + state.entries[static_cast<std::size_t>(current)].name);
        return;
    }
    // confirm takes the names from the name field, where takeselection put the file at the
    // selection change, and not from the caret.
    confirm(dialog, state);
}

filedialogstate* stateof(unsigned long dialog) {
    return reinterpret_cast<filedialogstate*>(getwindowlong(dialog, DWLP_USER));
}

longptr fileproc(unsigned long dialog, unsigned int message, ulongptr wparam, longptr lparam) {
    if (message == WM_INITDIALOG) {
        setwindowlong(dialog, DWLP_USER, lparam);
        filedialogstate* state = stateof(dialog);
        // filllist is called directly, as openfolder would also clear the name field.
        filllist(dialog, *state);
        unsigned long const name = getdlgitem(dialog, nameid);
        setwindowtext(name, state->info->file);
        setfocus(name);
        sendmessage(name, EM_SETSEL, 0, -1);
        // Returning 0 tells the dialog manager to leave the focus where it was just set; 1 would
        // move it to the first control.
        return 0;
    }
    filedialogstate* state = stateof(dialog);
    if (state == nullptr || message != WM_COMMAND) {
        return 0;
    }
    unsigned long const id = loword(wparam);
    unsigned long const code = hiword(wparam);
    if (id == listid) {
        listcommand(dialog, *state, code);
    } else if (id == IDOK && code == BN_CLICKED) {
        confirm(dialog, *state);
    } else if (id == IDCANCEL && code == BN_CLICKED) {
        enddialog(dialog, IDCANCEL);
    } else {
        return 0;
    }
    return 1;
}

dialogtemplate filetemplate(filedialogstate const& state) {
    char const* title = state.info->title;
    // `save` changes this caption and the button's text; the checks on names are the same for both
    // dialogs.
    std::string const caption = title != nullptr ? title : state.save ? "Save As" : "Open";
    dialogtemplate made = modaltemplate(caption, 240, 176);
    addcontrol(made, "STATIC", "", folderid, 8, 6, 224, 8, SS_LEFT);
    unsigned long const selection = multiple(state) ? LBS_EXTENDEDSEL : 0;
    addcontrol(made, "LISTBOX", "", listid, 8, 18, 224, 112,
               LBS_NOTIFY | selection | WS_VSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP);
    addcontrol(made, "STATIC", "File &name:", -1, 8, 138, 50, 8, SS_LEFT);
    addcontrol(made, "EDIT", "", nameid, 60, 136, 172, 12,
               ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP);
    addcontrol(made, "BUTTON", state.save ? "&Save" : "&Open", IDOK, 128, 156, 50, 14,
               BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP);
    addcontrol(made, "BUTTON", "Cancel", IDCANCEL, 182, 156, 50, 14, BS_PUSHBUTTON | WS_TABSTOP);
    return made;
}

std::string startfolder(char const* initialdir) {
    if (initialdir != nullptr && *initialdir != '\0' && isfolder(initialdir)) {
        return asfolder(initialdir);
    }
    // Falls back to the working folder, and to a fixed drive root when that has no system form, so
    // the dialog has a folder to start in.
    std::string const working = systemform(".");
    return working.empty() ? std::string("Z:\\") : asfolder(working);
}

bool runfiledialog(openfilenameinfo* info, bool save) {
    if (info == nullptr || info->structsize != openfilenamesize || info->file == nullptr ||
        info->maxfile == 0 || (info->owner != 0 && !iswindow(info->owner))) {
        return false;
    }
    filedialogstate state;
    state.info = info;
    state.save = save;
    state.folder = startfolder(info->initialdir);
    state.patterns = chosenpatterns(info->filter, info->filterindex);
    dialogtemplate const made = filetemplate(state);
    long const result =
        dialogboxindirectparam(0, &made, info->owner, fileproc, reinterpret_cast<longptr>(&state));
    // The size includes the NULs: "X:\a\b.tga" needs 11 characters, so a maxfile of 10 fails here,
    // before the record is touched.
    if (result != IDOK || state.result.size() > info->maxfile) {
        return false;
    }
    // A result with several names has NULs inside, so it is copied by size; a string copy would
    // stop after the folder.
    std::memcpy(info->file, state.result.data(), state.result.size());
    info->fileoffset = state.fileoffset;
    info->fileextension = state.fileextension;
    return true;
}

} // namespace

bool getopenfilename(openfilenameinfo* info) {
    return runfiledialog(info, false);
}

bool getsavefilename(openfilenameinfo* info) {
    return runfiledialog(info, true);
}

} // namespace vek::platform
