// The plug-in catalogue: every installed plug-in by name, its module, and the making of
// plug-in elements.
#pragma once

#include "vek/api.h"
#include "vek/util/text.h"

namespace vek {

class element;

// One entry per plug-in, keyed by the plug-in's name in ascending text order (case-sensitive,
// locale collation); positions count in that order from 0. Modules are the files with the
// module extension found under "{prodpath}:plugins:" and its folders. The result of a scan is
// kept in the cache file "{prodpath}:orgs:plugins.org" (magic "PLOG"); a catalogue reads the
// cache whenever it can open it and then loads no module until an element is made, so a new
// module is found only after the cache file has been removed. Modules stay loaded until the
// catalogue is destroyed, so the elements they made stay valid while it lives.
//
// A catalogue owns its loaded modules alone: it is neither copied nor assigned.
class VEK_API pluginorg {
  public:
    // Reads the cache; when it cannot be opened, scans the plug-in folder and writes the
    // cache (a cache that cannot be written leaves the catalogue in memory only).
    pluginorg();
    pluginorg(pluginorg const&) = delete;
    pluginorg& operator=(pluginorg const&) = delete;
    // Releases every module load the catalogue made, exactly once.
    ~pluginorg();

    unsigned long getitemcount() const;
    // vekutil::blank_text when i is not below the count.
    vekutil::text const& getitemname(unsigned long i) const;
    // The outputs from entry i; false, outputs unchanged, when i is not below the count.
    bool getiteminfo(unsigned long i, vekutil::text& name, vekutil::text& desc,
                     unsigned short& type, unsigned long& mask, vekutil::text& filetypes) const;
    // The outputs from the entry of exactly that name; false, outputs unchanged, without one.
    bool getiteminfo(vekutil::text const& name, vekutil::text& desc, unsigned short& type,
                     unsigned long& mask, vekutil::text& filetypes) const;
    // The name of the first entry of the type whose file types contain the extension
    // (lower-cased; a substring search); vekutil::blank_text when none does or the extension
    // is empty.
    vekutil::text const& findplugin(unsigned short type, vekutil::text const& extension);
    // A new plug-in element of the named plug-in with these head values and its plugid set to
    // name, loading its module first when needed; the caller owns it. Null for an unknown
    // name, a module that cannot be loaded or a plug-in that its module cannot make.
    element* newelement(vekutil::text const& name, unsigned short elementname, float start,
                        float end, unsigned short modify, unsigned short parent);
    // Asks every entry's module again for the entry's description (only the description is
    // taken); the loads this makes are released again.
    void reread();

  private:
    struct record;
    record* m;

    void init();
    void cleanup();
    // False when the file cannot be opened as a "PLOG" stream; true otherwise, also when it
    // holds no entries.
    bool readfile(vekutil::text const& name);
    // False when the file cannot be created.
    bool writefile(vekutil::text const& name);
    // Scans a folder (with a trailing ":"), depth first, adding the plug-ins of every module.
    void addfolder(vekutil::text const& folder);
};

} // namespace vek
