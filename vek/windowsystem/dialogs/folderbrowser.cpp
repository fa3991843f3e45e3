// The folder browser over the drives and their folders, and the shell allocator it uses.
#include "vek/windowsystem/dialogs/commondialogs.h"

#include "vek/platform/files.h"
#include "vek/windowsystem/dialogs/dialogbuilder.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace vek::platform {

// An item is a block of the allocator holding the item's full system path and a NUL.
struct itemidlist {
    // The characters run on past this one-element array into the rest of the block, so sizeof says
    // nothing about an item's length; read it up to the NUL.
    char path[1];
};

namespace {

constexpr long titleid = 14145;
constexpr long listid = 14146;
constexpr long fieldid = 14147;
constexpr char const* upentry = "..";

class heapallocator final : public shellallocator {
  public:
    // A request for zero bytes becomes one byte, because malloc(0) may return null and a caller
    // would take that for a failure.
    void* alloc(std::size_t bytes) override { return std::malloc(bytes == 0 ? 1 : bytes); }
    void free(void* block) override { std::free(block); }
    // There is one static allocator for everybody, so releasing it must not destroy it; blocks
    // stay valid and later calls still work.
    void release() override {}
};

heapallocator theallocator;

// The desktop is the empty place: it holds the drives.
struct browserstate {
    browseinfo const* info = nullptr;
    std::string place;                // "" for the desktop, else a folder ending with "\"
    // Kept in the same order as the rows of the list box, so a row number is also an index here.
    std::vector<std::string> entries; // full paths, ".." as itself
    std::string chosen;
};

bool isfolder(std::string const& systempath) {
    attributes found;
    return getattributes(systempath, found) && found.folder;
}

std::string parentof(std::string const& folder) {
    // The search starts before the closing backslash, so it finds the one that ends the parent:
    // "C:\Games\Data\" gives "C:\Games\". A drive root such as "C:\" has no parent folder and
    // gives the empty place.
    std::size_t const last = folder.find_last_of('\\', folder.size() - 2);
    if (last == std::string::npos || (folder.size() == 3 && folder[1] == ':')) {
        return std::string();
    }
    return folder.substr(0, last + 1);
}

std::vector<std::string> placeentries(std::string const& place) {
    std::vector<std::string> entries;
    if (place.empty()) {
        for (char drive = 'A'; drive <= 'Z'; ++drive) {
            // Each letter is probed, and one whose root does not answer as a folder is left out of
            // the desktop's list.
            std::string const root = std::string(1, drive) + ":\\";
            if (isfolder(root)) {
                entries.push_back(root);
            }
        }
        return entries;
    }
    entries.push_back(upentry);
    direntry entry;
    // The place already ends with a backslash, so the pattern is formed by plain joining:
    // "C:\Games\" becomes "C:\Games\*.*".
    dirsearch* search = searchfirst(place + "*.*", entry);
    for (bool more = search != nullptr; more; more = searchnext(search, entry)) {
        // The search can report "." and ".." too; the way up was already put first, so both are
        // skipped here along with plain files. The added backslash keeps the rule that a place
        // ends with one.
        if (entry.folder && entry.name != "." && entry.name != "..") {
            entries.push_back(place + entry.name + "\\");
        }
    }
    if (search != nullptr) {
        searchclose(search);
    }
    return entries;
}

// What the list shows of an entry: a drive as "X:\", a folder by its own name.
std::string shownname(std::string const& entry) {
    if (entry == upentry || entry.size() == 3) {
        return entry;
    }
    // For "C:\Games\" the size is 9 and the last inner backslash is at 2, so the result is the 5
    // characters from index 3: "Games".
    std::size_t const last = entry.find_last_of('\\', entry.size() - 2);
    return entry.substr(last + 1, entry.size() - last - 2);
}

// Moves the dialog to a place by refilling the entries, the list and the field together. The place
// is still read after the entries are replaced, so it must not refer to one of them; entryat
// returns copies for this reason.
void showplace(unsigned long dialog, browserstate& state, std::string const& place) {
    state.place = place;
    state.entries = placeentries(place);
    unsigned long const list = getdlgitem(dialog, listid);
    sendmessage(list, LB_RESETCONTENT, 0, 0);
    for (std::string const& entry : state.entries) {
        std::string const shown = shownname(entry);
        sendmessage(list, LB_ADDSTRING, 0, reinterpret_cast<longptr>(shown.c_str()));
    }
    setwindowtext(getdlgitem(dialog, fieldid), place.c_str());
}

std::string entryat(browserstate const& state, long index) {
    // With no row selected LB_GETCURSEL answers -1, which ends up here as an empty string;
    // openentry then does nothing.
    return index >= 0 && static_cast<std::size_t>(index) < state.entries.size()
               ? state.entries[static_cast<std::size_t>(index)]
               : std::string();
}

void openentry(unsigned long dialog, browserstate& state, std::string const& entry) {
    if (entry == upentry) {
        showplace(dialog, state, parentof(state.place));
    } else if (!entry.empty()) {
        showplace(dialog, state, entry);
    }
}

// OK: the folder the field names; a place that is no folder beeps.
void confirm(unsigned long dialog, browserstate& state) {
    std::string folder = windowtext(getdlgitem(dialog, fieldid));
    // On the desktop the field is empty, so OK beeps there and the dialog stays open until a
    // folder is named.
    if (folder.empty() || !isfolder(folder)) {
        messagebeep(MB_ICONEXCLAMATION);
        return;
    }
    // The code that later shortens the path looks only for a closing backslash, so a closing slash
    // is turned into one. A folder typed without either is kept as typed.
    if (folder.back() == '/') {
        folder.back() = '\\';
    }
    state.chosen = folder;
    enddialog(dialog, IDOK);
}

browserstate* stateof(unsigned long dialog) {
    return reinterpret_cast<browserstate*>(getwindowlong(dialog, DWLP_USER));
}

longptr browserproc(unsigned long dialog, unsigned int message, ulongptr wparam, longptr lparam) {
    if (message == WM_INITDIALOG) {
        // The lparam is the address of the caller's browserstate. It has to be stored before
        // anything else, since later messages reach the state only through this window slot.
        setwindowlong(dialog, DWLP_USER, lparam);
        browserstate* state = stateof(dialog);
        showplace(dialog, *state, state->place);
        return 1;
    }
    browserstate* state = stateof(dialog);
    // Messages can arrive before WM_INITDIALOG has stored the state, so a null pointer means the
    // message is left unhandled.
    if (state == nullptr || message != WM_COMMAND) {
        return 0;
    }
    unsigned long const id = loword(wparam);
    unsigned long const code = hiword(wparam);
    unsigned long const list = getdlgitem(dialog, listid);
    if (id == listid && code == LBN_SELCHANGE) {
        // A single click only writes the path into the field, so OK can take it without the list
        // moving. For ".." that is the parent, which is empty when the place is a drive root.
        std::string const entry = entryat(*state, sendmessage(list, LB_GETCURSEL, 0, 0));
        std::string const picked = entry == upentry ? parentof(state->place) : entry;
        setwindowtext(getdlgitem(dialog, fieldid), picked.c_str());
    } else if (id == listid && code == LBN_DBLCLK) {
        openentry(dialog, *state, entryat(*state, sendmessage(list, LB_GETCURSEL, 0, 0)));
    } else if (id == IDOK && code == BN_CLICKED) {
        confirm(dialog, *state);
    } else if (id == IDCANCEL && code == BN_CLICKED) {
        enddialog(dialog, IDCANCEL);
    } else {
        return 0;
    }
    return 1;
}

dialogtemplate browsertemplate(browseinfo const& info) {
    dialogtemplate made = modaltemplate("Browse for Folder", 200, 180);
    addcontrol(made, "STATIC", info.title != nullptr ? info.title : "", titleid, 8, 6, 184, 16,
               SS_LEFT);
    addcontrol(made, "LISTBOX", "", listid, 8, 24, 184, 104,
               LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP);
    // By Win32 convention a label's mnemonic moves the focus to the next control that accepts it,
    // so the label must stay directly before the edit field.
    addcontrol(made, "STATIC", "&Folder:", -1, 8, 136, 34, 8, SS_LEFT);
    addcontrol(made, "EDIT", "", fieldid, 44, 134, 148, 12,
               ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP);
    addcontrol(made, "BUTTON", "OK", IDOK, 88, 158, 50, 14,
               BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP);
    addcontrol(made, "BUTTON", "Cancel", IDCANCEL, 142, 158, 50, 14, BS_PUSHBUTTON | WS_TABSTOP);
    return made;
}

itemidlist* makeitem(std::string const& path) {
    // One byte more than the path's size leaves room for the NUL, which c_str() supplies to the
    // copy.
    void* block = theallocator.alloc(path.size() + 1);
    if (block == nullptr) {
        return nullptr;
    }
    std::memcpy(block, path.c_str(), path.size() + 1);
    return static_cast<itemidlist*>(block);
}

// The folder's own name, or the drive for a drive's root.
std::string displaynameof(std::string const& folder) {
    if (folder.size() <= 3) {
        return folder;
    }
    std::size_t const last = folder.find_last_of('\\', folder.size() - 2);
    // A typed folder may lack the closing backslash, so the end is computed for both forms:
    // "C:\Games\" and "C:\Games" both give "Games".
    std::size_t const end = folder.back() == '\\' ? folder.size() - 1 : folder.size();
    return folder.substr(last + 1, end - last - 1);
}

} // namespace

bool shgetmalloc(shellallocator** allocator) {
    // The caller gets a pointer to the shared allocator and needs it to free the items that
    // shbrowseforfolder returns.
    if (allocator == nullptr) {
        return false;
    }
    *allocator = &theallocator;
    return true;
}

itemidlist* shbrowseforfolder(browseinfo const* info) {
    if (info == nullptr || (info->owner != 0 && !iswindow(info->owner))) {
        return nullptr;
    }
    // The dialog works on this local through a raw pointer. That holds because the modal call
    // returns only after the dialog has ended.
    browserstate state;
    state.info = info;
    state.place = info->root != nullptr ? std::string(info->root->path) : std::string();
    dialogtemplate const made = browsertemplate(*info);
    long const result = dialogboxindirectparam(0, &made, info->owner, browserproc,
                                               reinterpret_cast<longptr>(&state));
    if (result != IDOK) {
        return nullptr;
    }
    if (info->displayname != nullptr) {
        // The name is cut to 255 characters plus the NUL, so the caller's buffer must have room
        // for 256 bytes.
        std::string const name = displaynameof(state.chosen).substr(0, 255);
        std::memcpy(info->displayname, name.c_str(), name.size() + 1);
    }
    // The item belongs to the caller and is freed through the allocator from shgetmalloc. Null
    // means a cancelled or failed dialog, or no memory for the item.
    return makeitem(state.chosen);
}

bool shgetpathfromidlist(itemidlist const* item, char* path) {
    if (path == nullptr) {
        return false;
    }
    // Cleared before the other checks, so a failed call leaves an empty string and not old
    // contents.
    path[0] = '\0';
    if (item == nullptr) {
        return false;
    }
    std::string full = item->path;
    // The closing backslash is dropped from a folder but kept for a drive root: "C:\Games\"
    // becomes "C:\Games", while "C:\" stays, because "C:" alone would mean the drive's current
    // folder.
    if (full.size() > 3 && full.back() == '\\') {
        full.pop_back();
    }
    // The limit of 260 counts the NUL, so the longest path handed out has 259 characters.
    if (full.size() >= 260) {
        return false;
    }
    std::memcpy(path, full.c_str(), full.size() + 1);
    return true;
}

} // namespace vek::platform
