// Paths in the standard form with path macros, and the file-system operations on them.
#pragma once

#include "vek/api.h"
#include "vek/util/fileinfo.h"
#include "vek/util/text.h"

namespace vekutil {

// Standard-form paths separate items with ":" and may begin with a registered path macro:
// "C:Apps:Fx:a.tga" (a drive), "server:share:f" (a network path), "{prodpath}:orgs:x.org".
// A folder path ends with ":". Every operation is static; the macro table is process-wide and
// is used from one thread at a time.
class VEK_API filesys {
  public:
    filesys& operator=(filesys const&) { return *this; }

    // Stores path (a folder ending in ":") as the value of the macro name, replacing an entry
    // of that name. Macros are visited in ascending order of their names. Always true.
    static bool addpath(text const& name, text const& path);
    // Standard form to the system form ("C:\Apps\Fx\a.tga", "\\server\share\f").
    static text tosystem(text const& path);
    // System form to the standard form, with the first macro whose value occurs put back.
    static text tostandard(text const& path);

    static unsigned long getitemcount(text const& path);
    // Item index (from 0); an empty text for an index with no item.
    static text getitem(text const& path, unsigned long index);
    static text getfilename(text const& path);
    static text getbasename(text const& path);
    static text getextension(text const& path);
    // The folder holding the last item, ending in ":"; empty when there is none.
    static text getpath(text const& path);

    // Starts a search of a pattern whose last item may hold "*" and "?" ("*.*" matches every
    // name). Entries come in name order without regard to case, "." and ".." skipped; found
    // gets the folder of the pattern + the name, + ":" for a folder. Null when nothing matches
    // (found unchanged); otherwise the caller ends the search with findfinish.
    static void* findfirst(text const& pattern, text& found);
    // found holds the previous result; false (found unchanged) when the search has run out.
    static bool findnext(void* handle, text& found);
    static void findfinish(void* handle);

    // False, with the flags and the size 0, when the entry cannot be examined.
    static bool getinfo(text const& path, fileinfo& info);
    // Creates one folder; true only when it was created.
    static bool makefolder(text const& path);
    // Creates each missing folder of a folder path below its first item; false only for an
    // empty path.
    static bool makepath(text const& path);
    // Read-only entries (getinfo's writable 0) are never replaced or deleted: these fail.
    static bool copyfile(text const& from, text const& to);
    static bool deletefile(text const& path);
    // Replaces an existing target atomically, copies across file systems, and returns once
    // the move is on disk.
    static bool renamefile(text const& from, text const& to);
};

} // namespace vekutil
