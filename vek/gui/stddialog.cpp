// The standard dialogs: colour chooser, open and save dialogs, folder browser and message box.
#include "vek/gui/stddialog.h"

#include "vek/util/filesys.h"
#include "vek/windowsystem/dialogs/commondialogs.h"
#include "vek/windowsystem/winapi.h"

#include <array>
#include <cstring>

namespace vekgui {

using vekutil::filesys;
using vekutil::text;

namespace {

// Wraps the platform's common dialogs so that callers deal in library texts and colours instead of
// platform records. The three file operations build their record with filesettings and startname,
// turn the start folder into system form, and write the caller's texts in standard form only after
// the dialog confirms. The dialog works directly in a local text's buffer, so that text has to
// outlive the call. The colour chooser alone writes its result back on a cancel too, and its
// custom colours are the one state that outlasts a call.
constexpr unsigned long singlenameroom = 256;
// The folder and all the chosen names share this one buffer, hence more room than for a single
// name. A selection that does not fit makes the dialog fail, which openfiles reports like a
// cancel.
constexpr unsigned long severalnamesroom = 2048;
constexpr unsigned long displaynameroom = 256;
constexpr unsigned long systempathroom = 260;

// The chooser's custom colours, kept for the life of the process.
std::array<unsigned long, 16> customcolors{};

// Truncated toward zero, low 8 bits kept; a product beyond the range of long gives 0.
unsigned long tobyte(float channel) {
    float const scaled = channel * 255.0f;
    // Written as a negated range test so that NaN, for which both comparisons are false, also ends
    // in 0. Converting such a value to long would be undefined.
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) {
        return 0;
    }
    // 0.5 gives 127.5 and so 127; 2.0 gives 510, whose low byte is 254; -0.5 gives -127, whose low
    // byte is 129.
    return static_cast<unsigned long>(static_cast<long>(scaled)) & 0xFF;
}

float frombyte(unsigned long value) {
    // The mask lets color pass the packed value merely shifted, with the higher channels still in
    // it.
    return static_cast<float>(value & 0xFF) / 255.0f;
}

text withseparator(text folder) {
    // "X:sub" becomes "X:sub:", "X:" stays as it is, and an empty folder becomes ":".
    if (folder.length() == 0 || folder[folder.length() - 1] != ':') {
        folder += ":";
    }
    return folder;
}

// The settings shared by the three file dialogs; `name` is the buffer the dialog works in.
vek::platform::openfilenameinfo filesettings(unsigned long owner, text const& title,
                                             text const& filter, text const& defext,
                                             text const& folder, text& name, unsigned long flags) {
    // The record holds bare pointers into the texts passed in, so the caller must keep them alive
    // until the dialog has returned.
    vek::platform::openfilenameinfo info;
    info.structsize = vek::platform::openfilenamesize;
    info.owner = owner;
    info.filter = filter.length() != 0 ? filter.cstring() : nullptr;
    info.filterindex = 1;
    info.file = name.getbuffer();
    // The length is the whole room, not that of the name, because startname has already stretched
    // the text. A room of 0 is refused by the dialog.
    info.maxfile = name.length();
    info.initialdir = folder.cstring();
    info.title = title.length() != 0 ? title.cstring() : nullptr;
    info.flags = flags | vek::platform::OFN_EXPLORER | vek::platform::OFN_PATHMUSTEXIST;
    info.defext = defext.length() != 0 ? defext.cstring() : nullptr;
    return info;
}

text startname(text const& path, unsigned long room) {
    text name = filesys::getfilename(path);
    name.setlength(room);
    return name;
}

bool runfiledialog(unsigned long owner, text const& title, text const& filter, text const& defext,
                   text& path, unsigned long flags, bool save) {
    text const folder = filesys::tosystem(filesys::getpath(path));
    text name = startname(path, singlenameroom);
    vek::platform::openfilenameinfo info =
        filesettings(owner, title, filter, defext, folder, name, flags);
    bool const confirmed =
        save ? vek::platform::getsavefilename(&info) : vek::platform::getopenfilename(&info);
    if (!confirmed) {
        return false;
    }
    // Reading through the C string stops at the first NUL, so the unused rest of the 256-character
    // room does not end up in `path`.
    path = filesys::tostandard(text(name.cstring()));
    return true;
}

} // namespace

bool stddialog::color(unsigned long owner, vekutil::text const&, vek::color& value) {
    vek::platform::choosecolorinfo info;
    info.owner = owner;
    // Red sits in the low byte: red 1.0, green 0.5 and blue 0 pack to 255 | 127 << 8, which is
    // 0x7FFF.
    info.result = tobyte(value.red) | tobyte(value.green) << 8 | tobyte(value.blue) << 16;
    info.customcolors = customcolors.data();
    info.flags =
        vek::platform::CC_RGBINIT | vek::platform::CC_FULLOPEN | vek::platform::CC_ANYCOLOR;
    bool const confirmed = vek::platform::choosecolor(&info);
    value.red = frombyte(info.result);
    value.green = frombyte(info.result >> 8);
    value.blue = frombyte(info.result >> 16);
    return confirmed;
}

bool stddialog::openfile(unsigned long owner, vekutil::text const& title,
                         vekutil::text const& filter, vekutil::text const& defext,
                         vekutil::text& path) {
    return runfiledialog(owner, title, filter, defext, path, vek::platform::OFN_FILEMUSTEXIST,
                         false);
}

bool stddialog::savefile(unsigned long owner, vekutil::text const& title,
                         vekutil::text const& filter, vekutil::text const& defext,
                         vekutil::text& path) {
    // No flag asks for an existing file or for a question before overwriting; filesettings still
    // demands that the folder exists.
    return runfiledialog(owner, title, filter, defext, path, 0, true);
}

bool stddialog::openfiles(unsigned long owner, vekutil::text const& title,
                          vekutil::text const& filter, vekutil::text const& defext,
                          vekutil::text& path, vekutil::text& files) {
    text const folder = filesys::tosystem(filesys::getpath(path));
    text name = startname(path, severalnamesroom);
    vek::platform::openfilenameinfo info =
        filesettings(owner, title, filter, defext, folder, name,
                     vek::platform::OFN_FILEMUSTEXIST | vek::platform::OFN_ALLOWMULTISELECT);
    if (!vek::platform::getopenfilename(&info)) {
        return false;
    }
    char const* buffer = name.cstring();
    // `fileoffset` is where the first file name starts. With one file, "X:\b.tga", it is 3 and a
    // backslash stands before it. With several, "X:\sub" is closed by its own NUL and the names
    // start at 7, so the character before is NUL. The test for 0 comes first to keep the index
    // from going below the buffer.
    if (info.fileoffset == 0 || buffer[info.fileoffset - 1] != '\0') {
        text const full = filesys::tostandard(text(buffer));
        path = withseparator(filesys::getpath(full));
        files = filesys::getfilename(full);
        return true;
    }
    path = withseparator(filesys::tostandard(text(buffer)));
    // Each name ends in a NUL and an empty name ends the list, so adding the length plus 1 reaches
    // either the next name or the end.
    for (char const* each = buffer + info.fileoffset; *each != '\0';
         each += std::strlen(each) + 1) {
        if (files.length() != 0 && files[files.length() - 1] != ':') {
            files += ":";
        }
        files += each;
    }
    return true;
}

bool stddialog::openpath(unsigned long owner, vekutil::text const& title, vekutil::text& path) {
    vek::platform::shellallocator* allocator = nullptr;
    // Taken before the browser is shown, so that an item the user chooses can be given back in
    // every case.
    if (!vek::platform::shgetmalloc(&allocator) || allocator == nullptr) {
        return false;
    }
    char displayname[displaynameroom] = {};
    vek::platform::browseinfo info;
    info.owner = owner;
    info.displayname = displayname;
    info.title = title.cstring();
    info.flags = vek::platform::BIF_RETURNONLYFSDIRS;
    vek::platform::itemidlist* chosen = vek::platform::shbrowseforfolder(&info);
    bool confirmed = false;
    if (chosen != nullptr) {
        char folder[systempathroom] = {};
        confirmed = vek::platform::shgetpathfromidlist(chosen, folder);
        // An item without a file-system path counts as a cancel and leaves `path` alone, but is
        // still freed below.
        if (confirmed) {
            path = withseparator(filesys::tostandard(text(folder)));
        }
        allocator->free(chosen);
    }
    allocator->release();
    return confirmed;
}

unsigned short stddialog::message(unsigned long owner, vekutil::text const& caption,
                                  vekutil::text const& message, unsigned short buttons,
                                  unsigned short icon) {
    unsigned int type = vek::platform::MB_OK;
    switch (buttons) {
    case 1:
        type = vek::platform::MB_OKCANCEL;
        break;
    case 2:
        type = vek::platform::MB_YESNO;
        break;
    case 3:
        type = vek::platform::MB_YESNOCANCEL;
        break;
    default:
        break;
    }
    switch (icon) {
    case 0:
        type |= vek::platform::MB_ICONINFORMATION;
        break;
    case 1:
        type |= vek::platform::MB_ICONWARNING;
        break;
    case 2:
        type |= vek::platform::MB_ICONERROR;
        break;
    default:
        break;
    }
    // Closing the box or pressing Escape arrives as IDCANCEL even when OK is the only button, so
    // callers can get 2 for any button set.
    switch (vek::platform::messagebox(owner, message.cstring(), caption.cstring(), type)) {
    case vek::platform::IDOK:
        return 1;
    case vek::platform::IDCANCEL:
        return 2;
    case vek::platform::IDYES:
        return 3;
    case vek::platform::IDNO:
        return 4;
    default:
        return 0;
    }
}

} // namespace vekgui
