// The plug-in catalogue: every installed plug-in by name, its module, and the making of
// plug-in elements.
#include "vek/render/pluginorg.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "vek/platform/files.h"
#include "vek/platform/module.h"
#include "vek/render/cachestamp.h"
#include "vek/render/chunkfields.h"
#include "vek/render/plugin.h"
#include "vek/util/chunk.h"
#include "vek/util/file.h"
#include "vek/util/filesys.h"
#include "vek/util/littleendian.h"

namespace vek {

namespace {

using vekutil::text;

constexpr std::uint32_t cachemagic = vekutil::chunkid("PLOG");
constexpr std::uint32_t itemid = vekutil::chunkid("OITM");
// index, type and mask; the four texts are counted with text::size().
constexpr std::uint32_t itemfixedsize = 10;

char const cachefile[] = "{prodpath}:orgs:plugins.org";
char const pluginfolder[] = "{prodpath}:plugins:";

// One load of a module whose three entry points were all found; destroying it releases the
// load. Entries found in one module during a scan share its single load.
class moduleload {
  public:
    // Takes over one load of the handle, which the destructor gives back.
    explicit moduleload(vek::platform::ulongptr handle) : handle(handle) {}
    ~moduleload() { vek::platform::freemodule(handle); }
    // A copy would release the same handle a second time, so sharing goes through shared_ptr
    // instead.
    moduleload(moduleload const&) = delete;
    moduleload& operator=(moduleload const&) = delete;

    // The casts trust the module to export these names with the expected signatures; only their
    // presence is checked, and one missing entry is enough for false.
    bool findentries() {
        count = reinterpret_cast<plugcountfunc>(vek::platform::findentry(handle, plugcountentry));
        info = reinterpret_cast<pluginfofunc>(vek::platform::findentry(handle, pluginfoentry));
        create =
            reinterpret_cast<plugcreatefunc>(vek::platform::findentry(handle, plugcreateentry));
        return count != nullptr && info != nullptr && create != nullptr;
    }

    // These point into the module's code and may be called only while this object lives.
    plugcountfunc count = nullptr;
    pluginfofunc info = nullptr;
    plugcreatefunc create = nullptr;

  private:
    vek::platform::ulongptr handle;
};

// The module at a standard-form path, loaded; null when it cannot be loaded or lacks one of
// the three entry points (the load is then released at once).
std::shared_ptr<moduleload> loadmodule(text const& path) {
    std::string native;
    // The path is converted twice, from standard form to system form and then to the platform's
    // native form.
    if (!vek::platform::nativepath(vekutil::filesys::tosystem(path).cstring(), native)) {
        return nullptr;
    }
    vek::platform::ulongptr const handle = vek::platform::loadmodule(native.c_str());
    if (handle == 0) {
        return nullptr;
    }
    auto load = std::make_shared<moduleload>(handle);
    // On failure the only shared_ptr goes out of scope, and its destructor frees the module.
    if (!load->findentries()) {
        return nullptr;
    }
    return load;
}

// The index is the plug-in's number inside its own module, not its position in the catalogue. The
// load is null for an entry read from the cache until newelement first needs it.
struct entry {
    text name;
    text module;
    unsigned long index = 0;
    text desc;
    unsigned short type = 0;
    unsigned long mask = 0;
    text filetypes;
    std::shared_ptr<moduleload> load;
};

using entrymap = std::map<text, entry>;

entry const* at(entrymap const& entries, unsigned long i) {
    if (i >= entries.size()) {
        return nullptr;
    }
    auto it = entries.begin();
    // Map iterators move one step at a time, so the cost grows with i. The returned pointer holds
    // until that entry is erased.
    std::advance(it, i);
    return &it->second;
}

// Every plug-in the module reports, under its name, sharing the module's load.
void addmodule(entrymap& entries, text const& path) {
    std::shared_ptr<moduleload> load = loadmodule(path);
    if (load == nullptr) {
        return;
    }
    unsigned long const count = load->count();
    for (unsigned long i = 0; i < count; ++i) {
        entry e;
        // Only received, not kept: the entry point of a module refuses a call in which any output
        // pointer is null.
        text plugtext;
        unsigned short type = 0;
        unsigned long mask = 0;
        // A refused number is skipped without ending the loop. With a count of 3 and number 1
        // refused, 0 and 2 are stored under their own indices.
        if (!load->info(i, &e.name, &e.desc, &type, &mask, &e.filetypes, &plugtext)) {
            continue;
        }
        e.module = path;
        e.index = i;
        e.type = type;
        e.mask = mask;
        e.load = load;
        text const name = e.name;
        // A name that is already present is replaced, so of two plug-ins with one name the later
        // found wins.
        entries[name] = std::move(e);
    }
}

bool ismodule(text const& path) {
    return vek::platform::ismoduleextension(vekutil::filesys::getextension(path).cstring());
}

// An "OITM" record with every field inside the chunk, stored unloaded under its name.
void readitem(entrymap& entries, vekutil::chunk const& c) {
    // The fields must be read in the order writeitem puts them: name, module, index, desc, type,
    // mask, filetypes. Completeness is tested once after the last, and a record cut short is
    // dropped whole.
    chunkfields fields(c);
    entry e;
    std::uint16_t type = 0;
    fields.get(e.name);
    fields.get(e.module);
    fields.get(e.index);
    fields.get(e.desc);
    fields.get(type);
    fields.get(e.mask);
    fields.get(e.filetypes);
    if (!fields.complete()) {
        return;
    }
    e.type = type;
    text const name = e.name;
    entries[name] = std::move(e);
}

void writeitem(vekutil::file& f, entry& e) {
    vekutil::chunk c;
    c.id = itemid;
    // With texts of sizes 7, 20, 5 and 8 the chunk takes 40 + 10 = 50 bytes. The writes below must
    // add up to exactly this size.
    c.size = std::uint32_t(e.name.size() + e.module.size() + e.desc.size() + e.filetypes.size() +
                           itemfixedsize);
    c.allocate();
    // Without memory this one entry is left out and the caller goes on with the next.
    if (c.data == nullptr) {
        return;
    }
    std::memset(c.data, 0, c.size);
    // Each text write returns the position just after its bytes, which is where the next field
    // starts.
    unsigned char* p = e.name.write(c.data);
    p = e.module.write(p);
    // The index always takes four bytes, also where unsigned long has eight. put32 does not move
    // p, so the next write starts at p + 4.
    vekutil::le::put32(p, std::uint32_t(e.index));
    p = e.desc.write(p + 4);
    vekutil::le::put16(p, e.type);
    vekutil::le::put32(p + 2, std::uint32_t(e.mask));
    // The 6 skips the two bytes of the type and the four of the mask.
    e.filetypes.write(p + 6);
    f.writechunk(c);
}

} // namespace

// The stamp is carried from the cache file on reading and is all zero after a scan.
struct pluginorg::record {
    std::uint16_t stamp[6] = {};
    entrymap entries;
};

pluginorg::pluginorg() : m(new record) {
    init();
    // A cache that opens is taken as it is, even when it holds no entries, and no folder is
    // scanned.
    if (readfile(cachefile)) {
        return;
    }
    m->entries.clear();
    std::memset(m->stamp, 0, sizeof m->stamp);
    addfolder(pluginfolder);
    // The result is ignored on purpose of the flow: the entries are already in memory, and without
    // a cache file the next catalogue scans again.
    writefile(cachefile);
}

pluginorg::~pluginorg() {
    // The entries go first, because their loads live inside the record that is deleted next.
    cleanup();
    delete m;
}

void pluginorg::init() {
    std::memset(m->stamp, 0, sizeof m->stamp);
    m->entries.clear();
}

// A module is released with the last of its entries in map order.
void pluginorg::cleanup() {
    while (!m->entries.empty()) {
        // Erasing an entry drops its share of the load; the module is freed when no other entry
        // holds that load.
        m->entries.erase(m->entries.begin());
    }
}

unsigned long pluginorg::getitemcount() const {
    return m->entries.size();
}

text const& pluginorg::getitemname(unsigned long i) const {
    entry const* e = at(m->entries, i);
    return e == nullptr ? vekutil::blank_text : e->name;
}

bool pluginorg::getiteminfo(unsigned long i, text& name, text& desc, unsigned short& type,
                            unsigned long& mask, text& filetypes) const {
    entry const* e = at(m->entries, i);
    if (e == nullptr) {
        return false;
    }
    name = e->name;
    desc = e->desc;
    type = e->type;
    mask = e->mask;
    filetypes = e->filetypes;
    return true;
}

bool pluginorg::getiteminfo(text const& name, text& desc, unsigned short& type, unsigned long& mask,
                            text& filetypes) const {
    auto found = m->entries.find(name);
    if (found == m->entries.end()) {
        return false;
    }
    entry const& e = found->second;
    desc = e.desc;
    type = e.type;
    mask = e.mask;
    filetypes = e.filetypes;
    return true;
}

text const& pluginorg::findplugin(unsigned short type, text const& extension) {
    // The extension is const, so a copy is lower-cased. The stored file types are compared as they
    // are.
    text wanted(extension);
    wanted.lower();
    // Handled before the search, so an empty extension does not match an arbitrary entry.
    if (wanted.length() == 0) {
        return vekutil::blank_text;
    }
    for (auto const& [name, e] : m->entries) {
        // Position 0 is a match too, hence >= 0. Since any part of the text counts, "ga" also
        // finds an entry whose file types are "tga".
        if (e.type == type && e.filetypes.find(wanted) >= 0) {
            // Refers to the key inside the map, so it stays valid only as long as the entry does.
            return name;
        }
    }
    return vekutil::blank_text;
}

element* pluginorg::newelement(text const& name, unsigned short elementname, float start, float end,
                               unsigned short modify, unsigned short parent) {
    auto found = m->entries.find(name);
    if (found == m->entries.end()) {
        return nullptr;
    }
    entry& e = found->second;
    // An entry from the cache gets its module here on first use. The load is kept in the entry, so
    // later calls skip this and the code of the made elements stays in memory.
    if (e.load == nullptr) {
        e.load = loadmodule(e.module);
        if (e.load == nullptr) {
            return nullptr;
        }
    }
    plugin* made = e.load->create(e.index, elementname, start, end, modify, parent);
    if (made == nullptr) {
        return nullptr;
    }
    // Set after creation, so the plugid is the catalogue's name whatever the module's create
    // function put there.
    made->setplugid(name);
    return made;
}

void pluginorg::reread() {
    for (auto& [name, e] : m->entries) {
        // A separate load for each entry, released at the end of the pass. The entry's own load is
        // not touched, so unloaded entries stay unloaded.
        std::shared_ptr<moduleload> load = loadmodule(e.module);
        if (load == nullptr) {
            continue;
        }
        text newname;
        text desc;
        text filetypes;
        text plugtext;
        unsigned short type = 0;
        unsigned long mask = 0;
        // A failed call leaves the old description. A changed name is ignored, since the name is
        // the map key.
        if (load->info(e.index, &newname, &desc, &type, &mask, &filetypes, &plugtext)) {
            e.desc = desc;
        }
    }
}

bool pluginorg::readfile(text const& name) {
    vekutil::file f;
    // The last argument is 0 for reading here and 1 for writing in writefile.
    f.create(name, cachemagic, 0);
    if (f.geterror() != 0) {
        f.close();
        return false;
    }
    vekutil::chunk c;
    // Any nonzero result ends the loop, and the entries read until then are kept. Chunks with
    // other ids are passed over.
    while (f.readchunk(c) == 0) {
        if (c.id == cachestampid) {
            readcachestamp(c, m->stamp);
        } else if (c.id == itemid) {
            readitem(m->entries, c);
        }
    }
    f.close();
    return true;
}

bool pluginorg::writefile(text const& name) {
    vekutil::file f;
    f.create(name, cachemagic, 1);
    if (f.geterror() != 0) {
        f.close();
        return false;
    }
    // The stamp goes in ahead of the items; readfile tells chunks apart by id and does not depend
    // on this order.
    writecachestamp(f, m->stamp);
    for (auto& [key, e] : m->entries) {
        writeitem(f, e);
    }
    f.close();
    return true;
}

void pluginorg::addfolder(text const& folder) {
    text pattern(folder);
    // Relies on the folder's trailing ":", as in "{prodpath}:plugins:" becoming
    // "{prodpath}:plugins:*.*".
    pattern += "*.*";
    text found;
    void* search = vekutil::filesys::findfirst(pattern, found);
    if (search == nullptr) {
        return;
    }
    do {
        vekutil::fileinfo info;
        if (!vekutil::filesys::getinfo(found, info)) {
            // In a do loop this jumps to the condition, so findnext still advances and the same
            // file is not tried again.
            continue;
        }
        if (info.isfolder) {
            // The recursion opens its own search while this one stays open, so each level must
            // finish the one it began.
            addfolder(found);
        } else if (ismodule(found)) {
            addmodule(m->entries, found);
        }
    } while (vekutil::filesys::findnext(search, found));
    vekutil::filesys::findfinish(search);
}

} // namespace vek
