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
// "EFOG"), whose stamp record holds the newest last-write time (UTC year, month, day, hour,
// minute, second) of the effects folder, its group folders and their effect files when the scan
// began. A catalogue reads the cache instead of scanning while that time is still the newest:
// an effect added, removed or changed changes the time of its folder or file, and the next
// catalogue (or readagain) scans again. Returned references stay valid until the catalogue is
// rebuilt, re-read or destroyed.
//
// A catalogue is neither copied nor assigned.
class VEK_API effectorg {
  public:
    // Reads the cache; when it cannot be opened, has another magic or is older than the
    // folders, build.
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
    // Rescans the effect folders and rewrites the cache file with their newest time.
    void build();
    // Drops everything, then as the constructor.
    void readagain();

  private:
    // Whether the stamp read from the cache is the folders' newest time.
    bool current() const;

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
