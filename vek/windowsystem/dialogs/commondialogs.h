// Window system: the common dialogs (colour chooser, open and save dialogs), the folder
// browser and the message box, run as modal dialogs of the window system.
#pragma once

#include <cstddef>

namespace vek::platform {

// Every dialog here is modal: the owner (0: none) is disabled while it runs, and the call
// returns when the user closes it. Texts are the bytes of the ANSI code page; paths are in the
// system form of vek/platform/files.h.

// The colour chooser: a red, a green and a blue field (0 to 255), the 16 custom colours as
// buttons that take their colour, "Add to custom colours" storing the current colour in the
// custom colour picked last (the first at start, then each following one in turn), OK and
// Cancel. Colours are 0x00BBGGRR.
constexpr unsigned long CC_RGBINIT = 0x00000001;
constexpr unsigned long CC_FULLOPEN = 0x00000002;
constexpr unsigned long CC_ANYCOLOR = 0x00000100;

struct choosecolorinfo {
    unsigned long owner = 0;
    unsigned long result = 0;              // the start colour with CC_RGBINIT; the chosen one
    unsigned long* customcolors = nullptr; // 16 colours, updated when the user confirms
    unsigned long flags = 0;
};

// True when the user confirmed; `result` then holds the colour. False with nothing changed
// after a cancel, or when the dialog cannot be made (no custom colours given).
bool choosecolor(choosecolorinfo* info);

// The open and save dialogs: the folder shown above a list of its folders (written "name\")
// and of its files that match the selected filter's pattern, a name field, OK and Cancel.
// A typed name is taken in the folder shown unless it is a full system path; a folder name
// (or "..") confirmed opens that folder instead of ending. With OFN_ALLOWMULTISELECT the list
// takes several files, and several names are typed each in double quotes ("a.tga" "b.tga").
constexpr unsigned long OFN_OVERWRITEPROMPT = 0x00000002;
constexpr unsigned long OFN_HIDEREADONLY = 0x00000004;
constexpr unsigned long OFN_ALLOWMULTISELECT = 0x00000200;
constexpr unsigned long OFN_PATHMUSTEXIST = 0x00000800;
constexpr unsigned long OFN_FILEMUSTEXIST = 0x00001000;
constexpr unsigned long OFN_EXPLORER = 0x00080000;
// The size of the record in the form this layer knows.
constexpr unsigned long openfilenamesize = 76;

struct openfilenameinfo {
    unsigned long structsize = openfilenamesize;
    unsigned long owner = 0;
    // Pairs of a description and patterns ("*.tga;*.bmp"), each ended by a NUL, the list by a
    // second NUL; null lists every file.
    char const* filter = nullptr;
    unsigned long filterindex = 1; // from 1; 0 takes the first pair
    // The name to start with on the way in. On confirming: the full name; with several files
    // the folder, a NUL, each name and a NUL, and a closing NUL.
    char* file = nullptr;
    unsigned long maxfile = 0; // characters in `file`, with the NULs
    char const* initialdir = nullptr;
    char const* title = nullptr; // the caption; null: "Open" or "Save As"
    unsigned long flags = 0;
    unsigned short fileoffset = 0;    // where the (first) name starts in `file`
    unsigned short fileextension = 0; // where the extension of a single name starts, or 0
    char const* defext = nullptr;     // added with a dot to a confirmed name without an extension
};

// True when the user confirmed a name that passed the flags' checks (a failing one beeps and
// leaves the dialog open). False after a cancel, when the record's size is not
// openfilenamesize, or when the result does not fit in `file` (which is then unchanged).
bool getopenfilename(openfilenameinfo* info);
bool getsavefilename(openfilenameinfo* info);

// The folder browser: the text above a list of the folders at the current place, a field
// with the folder picked, OK and Cancel. The root is the desktop, which lists every drive
// that exists ("X:\"); a double click on a list entry opens it, "..", listed below the root,
// goes back up. Picking an entry puts its full path in the field; OK takes the folder the
// field names, which must exist.
constexpr unsigned int BIF_RETURNONLYFSDIRS = 0x0001;

// An item of the shell's name space, made by the browser in memory of the shell allocator.
struct itemidlist;

// The shell's allocator: frees what the browser hands out; release gives the allocator back.
class shellallocator {
  public:
    virtual void* alloc(std::size_t bytes) = 0;
    virtual void free(void* block) = 0;
    virtual void release() = 0;

  protected:
    ~shellallocator() = default;
};

// True and the allocator in *allocator, to be released after use.
bool shgetmalloc(shellallocator** allocator);

struct browseinfo {
    unsigned long owner = 0;
    itemidlist const* root = nullptr; // null: the desktop
    char* displayname = nullptr;      // 256 characters: the chosen folder's own name
    char const* title = nullptr;
    unsigned int flags = 0;
};

// The chosen folder, to be freed with the shell allocator; null after a cancel.
itemidlist* shbrowseforfolder(browseinfo const* info);
// Writes the full system path of a file-system item into `path` (260 characters); false and
// an empty text otherwise.
bool shgetpathfromidlist(itemidlist const* item, char* path);

// The message box: the text, an icon, and the buttons of the type in a row; the first button
// has the focus. Escape and closing the box give IDCANCEL, whichever buttons it shows.
constexpr unsigned int MB_OKCANCEL = 0x00000001;
constexpr unsigned int MB_YESNOCANCEL = 0x00000003;
constexpr unsigned int MB_YESNO = 0x00000004;
constexpr unsigned int MB_ICONERROR = 0x00000010;
constexpr unsigned int MB_ICONWARNING = 0x00000030;
constexpr unsigned int MB_ICONINFORMATION = 0x00000040;
constexpr unsigned int MB_TYPEMASK = 0x0000000F;
constexpr unsigned int MB_ICONMASK = 0x000000F0;

// The id of the button pressed (IDOK, IDCANCEL, IDYES, IDNO), 0 when the box cannot be shown.
int messagebox(unsigned long owner, char const* text, char const* caption, unsigned int type);

} // namespace vek::platform
