// The effect catalogue: the installed effects, grouped by the folders they lie in.
#pragma once

#include "vek/api.h"
#include "vek/util/text.h"

namespace vek {

// Every folder under "{prodpath}:effects" is a group named after the folder, and every effect
// file (".vek") in it whose header can be read is an item named by the file's base name, with
// the file's path in standard form as found, the path macro kept. Groups and items are in
// ascending text order (case-sensitive, locale collation); positions count in that order from
// 0. The result of a scan is kept in the cache file "{prodpath}:orgs:effects.org" (magic
// "EFOG"), which a catalogue reads instead of scanning whenever it can open it: effects added
// or removed on disk appear only after build, or after the cache is deleted and readagain is
// called. Returned references stay valid until the catalogue is rebuilt, re-read or destroyed.
//
// A catalogue is neither copied nor assigned.
class VEK_API effectorg {
  public:
    // Reads the cache; when it cannot be opened or has another magic, build.
    effectorg();
    effectorg(effectorg const&) = delete;
    effectorg& operator=(effectorg const&) = delete;
    ~effectorg();

    unsigned long getgroupcount() const;
    // vekutil::blank_text when i is not below the count.
    vekutil::text const& getgroupname(unsigned long i) const;
    // 0 for an unknown group.
    unsigned long getitemcount(vekutil::text const& group) const;
    // vekutil::blank_text for an unknown group or when i is not below its count.
    vekutil::text const& getitemname(vekutil::text const& group, unsigned long i) const;
    // The file of the first item with that name, searching the groups in order;
    // vekutil::blank_text when no group has it.
    vekutil::text const& getfilename(vekutil::text const& item) const;
    // Rescans the effect folders (the stamp stays) and rewrites the cache file.
    void build();
    // Drops everything, then as the constructor.
    void readagain();

  private:
    struct record;
    record* m;

    void init();
    void cleanup();
    // False when the file cannot be opened as an "EFOG" stream; true otherwise, also when it
    // holds no chunks.
    bool readfile(vekutil::text const& name);
    // False when the file cannot be created.
    bool writefile(vekutil::text const& name);
};

} // namespace vek
