// The effect file: reading an effect chunk by chunk, writing it, and its flattened forms.
#include "vek/scene/effect.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "vek/render/plugin.h"
#include "vek/render/script.h"
#include "vek/scene/effectrecord.h"
#include "vek/scene/element.h"
#include "vek/scene/options.h"
#include "vek/scene/types.h"
#include "vek/util/chunk.h"
#include "vek/util/file.h"
#include "vek/util/littleendian.h"

namespace vek {

namespace {

constexpr std::uint32_t effectfileid = vekutil::chunkid("VEKE");
// The defaults file carries the same id as the options chunk; here it marks the file as a whole,
// there a single chunk.
constexpr std::uint32_t defaultsfileid = vekutil::chunkid("OPT2");
constexpr std::uint32_t headerid = vekutil::chunkid("HED2");
constexpr std::uint32_t oldheaderid = vekutil::chunkid("HED1");
constexpr std::uint32_t iconid = vekutil::chunkid("IMG1");
constexpr std::uint32_t plugheadid = vekutil::chunkid("PLG1");
constexpr std::uint32_t scriptid = vekutil::chunkid("SC3D");
constexpr std::uint32_t optionsid = vekutil::chunkid("OPT2");
constexpr std::uint32_t oldoptionsid = vekutil::chunkid("OPT1");
constexpr std::uint32_t envelopeid = vekutil::chunkid("ENV1");
constexpr std::uint32_t mediaid = vekutil::chunkid("MED1");
constexpr std::uint32_t surfaceid = vekutil::chunkid("SRF1");
constexpr std::uint32_t cameraid = vekutil::chunkid("CAM2");
constexpr std::uint32_t oldcameraid = vekutil::chunkid("CAM1");
constexpr std::uint32_t lightid = vekutil::chunkid("LIT2");
constexpr std::uint32_t oldlightid = vekutil::chunkid("LIT1");
constexpr std::uint32_t objectid = vekutil::chunkid("OBJ1");

constexpr char const* defaultsfile = "{prodpath}:orgs:default.opt";
// The macro through which the real-time engine finds the product folder in its script. The
// library registers no macro of this name, so the script keeps it as it stands.
constexpr char const* scriptprodmacro = "{rtprodpath}";
// Room given to the engine script before it is built.
constexpr unsigned long scriptroom = 65535;
// The part of a header chunk after the four texts: bestpct and the transition byte.
constexpr unsigned long headerfixedsize = 5;

// The element type a chunk makes, or elementtypecount when the chunk belongs to no built-in type.
unsigned short typeofchunk(std::uint32_t id) {
    // Old and new ids lead to the same type, and the element's own read gets the chunk with its id
    // to tell the forms apart. Header, icon and plug-in head ids are absent because processchunk
    // handles them before asking here.
    switch (id) {
    case optionsid:
    case oldoptionsid:
        return optionstype;
    case envelopeid:
        return envelopetype;
    case mediaid:
        return mediatype;
    case surfaceid:
        return surfacetype;
    case cameraid:
    case oldcameraid:
        return cameratype;
    case lightid:
    case oldlightid:
        return lighttype;
    case objectid:
        return objecttype;
    default:
        return elementtypecount;
    }
}

// Reads the header fields one after another; a field is taken only when it lies wholly inside
// the payload, and nothing after a field that does not is taken.
class headerreader {
  public:
    // A null block counts as empty, so each get then leaves its target as it was.
    headerreader(unsigned char* block, unsigned long blocksize)
        : data(block), size(block != nullptr ? blocksize : 0) {}

    // The length is compared with the bytes left rather than added to the offset, so a huge value
    // cannot wrap around. In a payload of 10 bytes, a text at offset 0 may have a length of up to
    // 6; with 7 the rest of the payload is given up.
    void get(vekutil::text& out) {
        if (!fits(4)) {
            offset = size;
            return;
        }
        unsigned long const count = vekutil::le::get32(data + offset);
        if (count > size - offset - 4) {
            offset = size;
            return;
        }
        out.read(data + offset);
        offset += 4 + count;
    }

    void get(float& out) {
        if (fits(4)) {
            out = vekutil::le::getfloat(data + offset);
        }
        // Moving to the end on a failure keeps later, smaller fields from picking up stray bytes:
        // with 3 bytes left, a bool after this float would otherwise still fit.
        offset = fits(4) ? offset + 4 : size;
    }

    void get(bool& out) {
        if (fits(1)) {
            out = data[offset] != 0;
        }
        offset = fits(1) ? offset + 1 : size;
    }

  private:
    unsigned char* data;
    unsigned long size;
    unsigned long offset = 0;

    // The offset never passes size, so this subtraction cannot wrap below zero.
    bool fits(unsigned long n) const { return n <= size - offset; }
};

} // namespace

// Lays the stored default options over those of the effect. It needs optionsref and the allow
// text, which is why readfile calls it after the chunks are read and calcpointers has run. If the
// defaults cannot be opened or hold no chunk, the effect's own options stand.
void effect::readdefaults() {
    options* o = m->optionsref;
    if (o == nullptr) {
        return;
    }
    vekutil::file f;
    f.create(defaultsfile, defaultsfileid, 0);
    if (f.geterror() != 0) {
        return;
    }
    vekutil::chunk c;
    if (f.readchunk(c) != 0) {
        f.close();
        return;
    }
    f.close();
    o->read(c);
    // These switches must follow the read, which could otherwise turn on again what the allow text
    // forbids.
    if (allows(m->allow, "NOROT")) {
        o->setflightrotation(0.0f);
    }
    if (allows(m->allow, "NOLIGHT")) {
        o->setlighting(false);
    }
    if (allows(m->allow, "NOSHADOW")) {
        o->setshadows(false);
    }
    if (allows(m->allow, "NOSHINE")) {
        o->setshine(false);
    }
    if (allows(m->allow, "NOREV")) {
        o->setreverse(false);
    }
}

// The order of fields here is the one processchunk reads back: name, desc, bestpct, allow,
// headertext, transition. A change in one place needs the same change in the other.
void effect::writeheader(vekutil::chunk& c) {
    record& r = *m;
    c.id = headerid;
    c.size = std::uint32_t(r.name.size() + r.desc.size() + r.allow.size() + r.headertext.size() +
                           headerfixedsize);
    c.allocate();
    if (c.data == nullptr) {
        return;
    }
    unsigned char* p = r.name.write(c.data);
    p = r.desc.write(p);
    vekutil::le::putfloat(p, r.bestpct);
    p = r.allow.write(p + 4);
    p = r.headertext.write(p);
    *p++ = r.transition ? 1 : 0;
    std::fill(p, c.data + c.size, 0);
}

void effect::writesc3d(vekutil::chunk& c) {
    bool const fullpath = realtimelimits(m->render).fullpath;
    vekutil::text script;
    script.initsize(scriptroom);
    SC3D_BuildScript(this, script, fullpath, scriptprodmacro);
    if (script.length() == 0) {
        return;
    }
    c.id = scriptid;
    c.size = std::uint32_t(script.length());
    c.allocate();
    // The script is stored without a terminating zero, so the chunk size alone tells where it
    // ends.
    if (c.data != nullptr) {
        std::memcpy(c.data, script.cstring(), c.size);
    }
}

namespace {

using plugheadwriter = void (*)(plugin& p, vekutil::chunk& c);

// Writes every element list by list, a "PLG1" chunk (filled by writehead) before each plug-in;
// false when a chunk could not be written.
bool writeelements(effect& e, vekutil::file& f, vekutil::chunk& c, plugheadwriter writehead) {
    // In both updates below, the write stands before "&& written"; the other way round, one
    // failure would skip all later writes. The head chunk must come directly before its plug-in,
    // because processchunk carries the plug-in's id over to the next element chunk.
    bool written = true;
    for (unsigned short t = 0; t < elementtypecount; ++t) {
        elementlist const& list = *static_cast<elementlist*>(e.getlist(t));
        for (element* item : list) {
            if (t == plugintype) {
                if (auto* plug = dynamic_cast<plugin*>(item)) {
                    writehead(*plug, c);
                    written = f.writechunk(c) == 0 && written;
                }
            }
            item->write(c);
            written = f.writechunk(c) == 0 && written;
        }
    }
    return written;
}

} // namespace

// One chunk is refilled for each part, and a failed write is remembered while the rest are still
// attempted.
bool effect::write(vekutil::text const& name) {
    plugheadwriter const plugheadof = [](plugin& p, vekutil::chunk& c) { p.writehead(c); };
    vekutil::file f;
    f.create(name, effectfileid, 1);
    if (f.geterror() != 0) {
        return false;
    }
    vekutil::chunk c;
    writeheader(c);
    bool written = f.writechunk(c) == 0;
    m->icon.write(c);
    written = f.writechunk(c) == 0 && written;
    written = writeelements(*this, f, c, plugheadof) && written;
    f.close();
    // A stream that failed a write keeps the previous file, so the effect was not stored.
    return written && f.geterror() == 0;
}

// Appends to a file that the caller has opened and leaves it open. Unlike write, it stores no
// icon.
bool effect::writeflatten(vekutil::file& f) {
    if (f.geterror() != 0) {
        return false;
    }
    plugheadwriter const plugheadof = [](plugin& p, vekutil::chunk& c) { p.writehead(c); };
    vekutil::chunk c;
    writeheader(c);
    f.writechunk(c);
    writeelements(*this, f, c, plugheadof);
    return true;
}

bool effect::writeflatten2(vekutil::file& f, bool withscript) {
    if (f.geterror() != 0) {
        return false;
    }
    // Testing withscript first avoids canpreviewRT, which may begin media, when no script is
    // wanted. The script goes ahead of the header; when the effect is read back, processchunk
    // finds no type for it and passes over it.
    if (withscript && canpreviewRT()) {
        vekutil::chunk c;
        writesc3d(c);
        f.writechunk(c);
    }
    return writeflatten(f);
}

// A plug-in takes two chunks: "PLG1" leaves its id in pendingid, and the next chunk with an id
// that typeofchunk does not know becomes that plug-in's data. Such a chunk with no id pending is
// skipped, so files with unfamiliar chunks can still be read.
void effect::processchunk(vekutil::chunk& c) {
    record& r = *m;
    switch (c.id) {
    case headerid:
    case oldheaderid: {
        headerreader in(c.data, c.size);
        in.get(r.name);
        in.get(r.desc);
        in.get(r.bestpct);
        in.get(r.allow);
        in.get(r.headertext);
        // The older header has no transition byte, so the value in the record is left alone.
        if (c.id == headerid) {
            in.get(r.transition);
        }
        return;
    }
    case iconid:
        r.icon.read(c);
        return;
    case plugheadid:
        plugin::readhead(c, r.pendingid);
        return;
    default:
        break;
    }
    unsigned short type = typeofchunk(c.id);
    if (type == elementtypecount) {
        if (r.pendingid.length() == 0) {
            return;
        }
        type = plugintype;
    }
    element* e = newelement(type, r.pendingid);
    if (e != nullptr) {
        addelement(type, e);
        e->read(c);
    }
    // Clearing the id keeps a later unfamiliar chunk from being taken for another plug-in of the
    // same kind.
    r.pendingid.clear();
}

// With wanted at 0 the effect is emptied and the whole file read; otherwise the present content
// stays and only the first matching chunk is taken. An open sequence is ended first, while its
// elements still exist.
bool effect::readfile(vekutil::text const& name, unsigned long wanted) {
    if (m->insequence) {
        endsequence(nullptr);
    }
    if (wanted == 0) {
        // The render belongs to the running program and not to the file, so it is carried across
        // the reset.
        render* const r = m->render;
        cleanup();
        init();
        m->render = r;
    }
    vekutil::file f;
    f.create(name, effectfileid, 0);
    if (f.geterror() == 0) {
        vekutil::chunk c;
        while (f.readchunk(c) == 0) {
            if (wanted == 0) {
                // A request for the old header id also accepts the new one, so readheader works
                // with both forms.
                processchunk(c);
            } else if (c.id == wanted || (wanted == oldheaderid && c.id == headerid)) {
                processchunk(c);
                break;
            }
        }
    }
    calcpointers();
    readdefaults();
    // The code is taken before close, so the result speaks of the reading alone.
    unsigned short const code = f.geterror();
    f.close();
    return code == 0 || code == 1;
}

bool effect::read(vekutil::text const& name) {
    return readfile(name, 0);
}

bool effect::readheader(vekutil::text const& name) {
    return readfile(name, oldheaderid);
}

bool effect::readicon(vekutil::text const& name) {
    return readfile(name, iconid);
}

bool effect::readoptions(vekutil::text const& name) {
    return readfile(name, optionsid);
}

// Takes every chunk up to the first that cannot be read as part of this effect, and leaves the
// file open for the caller. Unlike readfile, it does not apply the stored defaults, so the options
// stay as they were flattened.
bool effect::readflatten(vekutil::file& f) {
    render* const r = m->render;
    cleanup();
    init();
    m->render = r;
    vekutil::chunk c;
    while (f.geterror() == 0) {
        if (f.readchunk(c) != 0) {
            break;
        }
        processchunk(c);
    }
    calcpointers();
    unsigned short const code = f.geterror();
    return code == 0 || code == 1;
}

} // namespace vek
