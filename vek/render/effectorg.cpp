// The effect catalogue: the installed effects, grouped by the folders they lie in.
#include "vek/render/effectorg.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>

#include "vek/render/cachestamp.h"
#include "vek/render/chunkfields.h"
#include "vek/scene/effect.h"
#include "vek/util/chunk.h"
#include "vek/util/file.h"
#include "vek/util/filesys.h"

namespace vek {

namespace {

using vekutil::filesys;
using vekutil::text;

// Builds a catalogue that maps groups to items and items to file names, and caches it on disk to
// avoid a full scan at every start. Construction and readagain() load the cache and compare its
// stamp with a fresh one from foldertimes(); if loading fails or the stamps differ, build() scans
// the folders, checks the effect headers and writes the cache anew. Both paths fill the same
// record, which the getters read by position or name. Positions follow the map's sorted order, not
// the order of discovery.
constexpr std::uint32_t cachemagic = vekutil::chunkid("EFOG");
constexpr std::uint32_t groupid = vekutil::chunkid("OGRP");
constexpr std::uint32_t itemid = vekutil::chunkid("OITM");

char const cachefile[] = "{prodpath}:orgs:effects.org";
char const effectfolder[] = "{prodpath}:effects:";

// Item name to file name.
using itemmap = std::map<text, text>;
using groupmap = std::map<text, itemmap>;

template <typename map> typename map::value_type const* at(map const& m, unsigned long i) {
    if (i >= m.size()) {
        return nullptr;
    }
    // Map iterators only step one by one, so the cost grows with i.
    auto it = m.begin();
    std::advance(it, i);
    return &*it;
}

// Calls visit with every path that a search of the pattern finds.
template <typename visitor> void search(text const& pattern, visitor visit) {
    text found;
    void* handle = filesys::findfirst(pattern, found);
    if (handle == nullptr) {
        return;
    }
    do {
        visit(found);
    } while (filesys::findnext(handle, found));
    filesys::findfinish(handle);
}

void addgroups(groupmap& groups) {
    text pattern(effectfolder);
    pattern += "*.*";
    search(pattern, [&](text const& found) {
        vekutil::fileinfo info;
        if (filesys::getinfo(found, info) && info.isfolder) {
            // Creates the group if it is new, so a folder without effects still appears as an
            // empty group.
            groups[filesys::getfilename(found)].clear();
        }
    });
}

void additems(text const& group, itemmap& items, effect& scratch) {
    text pattern(effectfolder);
    pattern += group;
    pattern += ":*.vek";
    search(pattern, [&](text const& found) {
        vekutil::fileinfo info;
        // The extension alone is not enough: a file whose header cannot be read stays out of the
        // catalogue. The one scratch effect serves all these checks.
        if (filesys::getinfo(found, info) && info.isfile && !info.isfolder &&
            scratch.readheader(found)) {
            items[filesys::getbasename(found)] = found;
        }
    });
}

using stamp = std::array<std::uint16_t, 6>;

void takenewer(text const& path, stamp& newest) {
    vekutil::fileinfo info;
    if (!filesys::getinfo(path, info)) {
        return;
    }
    stamp modified;
    for (std::size_t i = 0; i < modified.size(); ++i) {
        modified[i] = std::uint16_t(info.modified[i]);
    }
    // Arrays compare from the first value on, and the first difference decides: {2024, 5, 1, 0, 0,
    // 0} beats {2024, 4, 30, 23, 59, 0}.
    newest = std::max(newest, modified);
}

// The newest last-write time of the effects folder, its group folders and their effect files.
stamp foldertimes() {
    stamp newest{};
    text folder(effectfolder);
    // Drops the closing colon, so that the path names the folder itself.
    folder.setlength(folder.length() - 1);
    takenewer(folder, newest);
    text pattern(effectfolder);
    pattern += "*.*";
    search(pattern, [&](text const& group) {
        vekutil::fileinfo info;
        if (!filesys::getinfo(group, info) || !info.isfolder) {
            return;
        }
        takenewer(group, newest);
        text items(group);
        items += "*.vek";
        search(items, [&](text const& item) { takenewer(item, newest); });
    });
    return newest;
}

void writetexts(vekutil::file& f, std::uint32_t id, text& first, text* second) {
    vekutil::chunk c;
    c.id = id;
    c.size = std::uint32_t(first.size() + (second == nullptr ? 0 : second->size()));
    c.allocate();
    if (c.data == nullptr) {
        return;
    }
    std::memset(c.data, 0, c.size);
    // write() returns the place after the first text, where the second one follows directly, as
    // chunkfields reads them.
    unsigned char* p = first.write(c.data);
    if (second != nullptr) {
        second->write(p);
    }
    f.writechunk(c);
}

} // namespace

struct effectorg::record {
    // Belongs to the groups below: it is the folder stamp taken when they were scanned, and is
    // stored with them.
    std::uint16_t stamp[6] = {};
    groupmap groups;
};

effectorg::effectorg() : m(new record) {
    init();
    // current() is only asked after readfile() has loaded the stored stamp. A stale catalogue may
    // be in the map by then; build() clears it.
    if (!readfile(cachefile) || !current()) {
        build();
    }
}

effectorg::~effectorg() {
    cleanup();
    delete m;
}

void effectorg::init() {
    std::memset(m->stamp, 0, sizeof m->stamp);
    m->groups.clear();
}

void effectorg::cleanup() {
    m->groups.clear();
}

unsigned long effectorg::getgroupcount() const {
    return m->groups.size();
}

text const& effectorg::getgroupname(unsigned long i) const {
    // The returned reference points into the map, so it holds only until the catalogue is cleared,
    // as readagain() does.
    auto const* group = at(m->groups, i);
    return group == nullptr ? vekutil::blank_text : group->first;
}

unsigned long effectorg::getitemcount(text const& group) const {
    auto found = m->groups.find(group);
    return found == m->groups.end() ? 0 : found->second.size();
}

text const& effectorg::getitemname(text const& group, unsigned long i) const {
    auto found = m->groups.find(group);
    if (found == m->groups.end()) {
        return vekutil::blank_text;
    }
    auto const* item = at(found->second, i);
    return item == nullptr ? vekutil::blank_text : item->first;
}

text const& effectorg::getfilename(text const& item) const {
    // Groups are searched in sorted order and the first match wins: if groups "a" and "b" both
    // hold "glow", the file from "a" is returned.
    for (auto const& [group, items] : m->groups) {
        auto found = items.find(item);
        if (found != items.end()) {
            return found->second;
        }
    }
    return vekutil::blank_text;
}

void effectorg::build() {
    // The stamp is taken before the scan. Taken afterwards, it could cover a change that the scan
    // had missed, and the cache would pass as current.
    stamp const now = foldertimes();
    std::copy(now.begin(), now.end(), m->stamp);
    m->groups.clear();
    addgroups(m->groups);
    effect scratch;
    for (auto& [group, items] : m->groups) {
        additems(group, items, scratch);
    }
    writefile(cachefile);
}

void effectorg::readagain() {
    cleanup();
    // Zeroes the stamp, so that a cache without a stamp record is not matched against the previous
    // one.
    init();
    if (!readfile(cachefile) || !current()) {
        build();
    }
}

bool effectorg::current() const {
    stamp const now = foldertimes();
    // Tests for equality rather than for newer times, so a stamp that moves back, as when the
    // newest folder is removed, also causes a rebuild.
    return std::equal(now.begin(), now.end(), m->stamp);
}

bool effectorg::readfile(text const& name) {
    vekutil::file f;
    f.create(name, cachemagic, 0);
    if (f.geterror() != 0) {
        f.close();
        return false;
    }
    // The group that item records go to; items before the first group record are skipped.
    itemmap* current = nullptr;
    vekutil::chunk c;
    while (f.readchunk(c) == 0) {
        chunkfields fields(c);
        if (c.id == cachestampid) {
            readcachestamp(c, m->stamp);
        } else if (c.id == groupid) {
            // The items after a group record that cannot be read belong to no group.
            text group;
            current = nullptr;
            if (fields.get(group)) {
                // Map elements do not move when others are added, so the pointer stays valid. A
                // repeated group record starts its group afresh.
                current = &m->groups[group];
                current->clear();
            }
        } else if (c.id == itemid && current != nullptr) {
            text item;
            text file;
            // Both texts must be complete; a record cut off in the second one adds nothing.
            if (fields.get(item) && fields.get(file)) {
                (*current)[item] = file;
            }
        }
    }
    f.close();
    return true;
}

bool effectorg::writefile(text const& name) {
    vekutil::file f;
    f.create(name, cachemagic, 1);
    if (f.geterror() != 0) {
        f.close();
        return false;
    }
    writecachestamp(f, m->stamp);
    // Each group record precedes its items, because readfile() assigns items to the last group it
    // saw.
    for (auto& [group, items] : m->groups) {
        // Map keys are const and writetexts() takes a text it may modify, so it gets a copy; the
        // file name is a mapped value and needs none.
        text groupname(group);
        writetexts(f, groupid, groupname, nullptr);
        for (auto& [item, file] : items) {
            text itemname(item);
            writetexts(f, itemid, itemname, &file);
        }
    }
    f.close();
    return true;
}

} // namespace vek
