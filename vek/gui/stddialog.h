// The standard dialogs: colour chooser, open and save dialogs, folder browser and message box.
#pragma once

#include "vek/api.h"
#include "vek/scene/types.h"
#include "vek/util/text.h"

namespace vekgui {

// Every operation is static and modal: it returns when the user closes the dialog. `owner` is
// the window handle of the owner window (0 for none). Paths go in and come out in the standard
// form; a folder result ends with ":". A dialog that cannot be shown counts as cancelled.
// Called on the thread that owns the owner window.
class VEK_API stddialog {
  public:
    // The colour chooser, with the process-wide 16 custom colours (all black at start) kept
    // between calls. Red, green and blue of `value` enter as bytes (× 255, truncated) and come
    // back as byte ÷ 255, confirmed or not, so a cancel rounds them down to the 1/255 step;
    // alpha is not touched. The chooser keeps its own caption: `title` is not shown.
    static bool color(unsigned long owner, vekutil::text const& title, vek::color& value);

    // `filter` is the platform's filter list: pairs of a description and a pattern ("*.tga";
    // several patterns separated by ";"), each part ended by a NUL byte, the list by a second
    // NUL byte. The first pair is selected. `defext` is added to a typed name without an
    // extension. The dialog starts in the system form of filesys::getpath(path) (for a folder
    // path such as "X:sub:" that is the folder above, "X:"; with no folder part, the working
    // folder) with filesys::getfilename(path) as the name. On a cancel `path` is unchanged.

    // One existing file; `path` becomes its full name.
    static bool openfile(unsigned long owner, vekutil::text const& title,
                         vekutil::text const& filter, vekutil::text const& defext,
                         vekutil::text& path);
    // One or more existing files of one folder. `path` becomes their folder (ending in ":")
    // and the names are added to `files` after what it held, separated by ":" (a character no
    // file name holds), so that filesys::getitemcount and filesys::getitem split them again:
    // choosing "a.tga" and "b.tga" into an empty `files` gives "a.tga:b.tga". One file chosen
    // replaces `files` with its name. On a cancel both are unchanged.
    static bool openfiles(unsigned long owner, vekutil::text const& title,
                          vekutil::text const& filter, vekutil::text const& defext,
                          vekutil::text& path, vekutil::text& files);
    // A file to write, existing or not (no question before overwriting); `path` becomes its
    // full name.
    static bool savefile(unsigned long owner, vekutil::text const& title,
                         vekutil::text const& filter, vekutil::text const& defext,
                         vekutil::text& path);
    // The folder browser over the file-system folders, starting at the root of every drive,
    // with `title` above the tree; the old value of `path` is not used. `path` becomes the
    // chosen folder, ending in exactly one ":".
    static bool openpath(unsigned long owner, vekutil::text const& title, vekutil::text& path);

    // buttons: 1 OK and Cancel, 2 Yes and No, 3 Yes, No and Cancel, any other OK alone.
    // icon: 0 information, 1 warning, 2 error, any other none.
    // Result: 1 OK, 2 Cancel (or the box closed), 3 Yes, 4 No, 0 when it cannot be shown.
    static unsigned short message(unsigned long owner, vekutil::text const& caption,
                                  vekutil::text const& message, unsigned short buttons,
                                  unsigned short icon);
};

} // namespace vekgui
