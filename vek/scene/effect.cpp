// The effect document: its elements, their names and links, the frame cycle, the real-time
// checks and the effect file.
#include "vek/scene/effect.h"
#include "vek/scene/types.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "vek/render/host.h"
#include "vek/render/plugin.h"
#include "vek/render/pluginorg.h"
#include "vek/render/render.h"
#include "vek/render/script.h"
#include "vek/scene/camera.h"
#include "vek/scene/element.h"
#include "vek/scene/envelope.h"
#include "vek/scene/light.h"
#include "vek/scene/media.h"
#include "vek/scene/object.h"
#include "vek/scene/options.h"
#include "vek/scene/surface.h"
#include "vek/util/file.h"
#include "vek/util/image.h"
#include "vek/util/littleendian.h"
#include "vek/util/registry.h"

namespace vek {

namespace {

// The lists that begin their sequence after the media have agreed on one texture size.
constexpr unsigned short listsaftermedia[] = {0, 1, 2, 4, 5, 6, 7};

constexpr std::uint32_t effectfileid = vekutil::chunkid("VEKE");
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

constexpr float rtfovytolerance = 0.01f;

// The process-wide limits of the real-time engine, set by the first canpreviewRT.
struct rtlimits {
    long objmax = 96;
    long polymax = 1500;
    long trackmax = 2;
    long bmpmax = 1;
    long vidmax = 0;
    long bmpbytesmax = 524288;
    bool fullpath = false;
    bool set = false;
};

rtlimits& limits() {
    static rtlimits shared;
    return shared;
}

void readlimits(render* r) {
    rtlimits& l = limits();
    l = rtlimits{};
    l.set = true;
    host* h = r != nullptr ? r->gethost() : nullptr;
    if (h == nullptr) {
        return;
    }
    vekutil::registry* key = h->getregistry();
    key->getnumber("RTobjMAX", l.objmax);
    key->getnumber("RTpolyMAX", l.polymax);
    key->getnumber("RTtrackMAX", l.trackmax);
    key->getnumber("RTbmpMAX", l.bmpmax);
    key->getnumber("RTvidMAX", l.vidmax);
    key->getnumber("RTbmpbytesMAX", l.bmpbytesmax);
    long fullpath = 0;
    if (key->getnumber("RTfullpath", fullpath)) {
        l.fullpath = fullpath != 0;
    }
}

// The element type a chunk makes, or elementtypecount when the chunk belongs to no built-in type.
unsigned short typeofchunk(std::uint32_t id) {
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
    headerreader(unsigned char* block, unsigned long blocksize)
        : data(block), size(block != nullptr ? blocksize : 0) {}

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

    bool fits(unsigned long n) const { return n <= size - offset; }
};

bool contains(vekutil::text const& t, char const* keyword) {
    return t.find(keyword) >= 0;
}

void removeall(elementlist& list, element* e) {
    std::erase(list, e);
}

} // namespace

struct effect::record {
    vekutil::text name;
    vekutil::text desc;
    float bestpct = 0.0f;
    vekutil::text allow;
    vekutil::text headertext;
    vekutil::image icon;
    bool transition = true;
    elementlist lists[elementtypecount];
    options* optionsref = nullptr;
    vekutil::text pendingid;
    bool insequence = false;
    vek::render* render = nullptr;
};

effect::effect() : m(nullptr) {
    init();
}

effect::effect(effect const& other) : m(nullptr) {
    init();
    copy(other);
}

effect& effect::operator=(effect const& other) {
    if (this != &other) {
        cleanup();
        init();
        copy(other);
    }
    return *this;
}

effect::~effect() {
    cleanup();
}

void effect::init() {
    m = new record;
}

void effect::cleanup() {
    if (m == nullptr) {
        return;
    }
    if (m->insequence) {
        endsequence(nullptr);
    }
    m->name.clear();
    m->desc.clear();
    m->allow.clear();
    m->headertext.clear();
    m->bestpct = 0.0f;
    m->icon.cleanup();
    for (elementlist& list : m->lists) {
        while (!list.empty()) {
            destroyelement(list.front());
        }
    }
    delete m;
    m = nullptr;
}

void effect::copy(effect const& other) {
    record const& o = *other.m;
    m->name = o.name;
    m->desc = o.desc;
    m->bestpct = o.bestpct;
    m->allow = o.allow;
    m->headertext = o.headertext;
    m->icon = o.icon;
    m->insequence = o.insequence;
    m->transition = o.transition;
    m->render = o.render;
    for (unsigned short t = 0; t < elementtypecount; ++t) {
        for (element* e : o.lists[t]) {
            element* twin = e->clone();
            if (twin != nullptr) {
                m->lists[t].push_back(twin);
            }
        }
    }
    calcpointers();
}

bool effect::compare(effect const& other) const {
    record const& a = *m;
    record const& b = *other.m;
    if (a.name != b.name || a.desc != b.desc || a.allow != b.allow ||
        a.headertext != b.headertext || a.bestpct != b.bestpct || a.transition != b.transition) {
        return false;
    }
    for (unsigned short t = 0; t < elementtypecount; ++t) {
        elementlist const& x = a.lists[t];
        elementlist const& y = b.lists[t];
        if (x.size() != y.size()) {
            return false;
        }
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (*x[i] != *y[i]) {
                return false;
            }
        }
    }
    return true;
}

bool effect::operator==(effect const& other) const {
    return compare(other);
}

bool effect::operator!=(effect const& other) const {
    return !compare(other);
}

vekutil::text const& effect::getname() const {
    return m->name;
}

void effect::setname(vekutil::text const& name) {
    m->name = name;
}

vekutil::text const& effect::getdesc() const {
    return m->desc;
}

void effect::setdesc(vekutil::text const& desc) {
    m->desc = desc;
}

float effect::getbestpct() const {
    return m->bestpct;
}

void effect::setbestpct(float bestpct) {
    m->bestpct = bestpct;
}

vekutil::text const& effect::getallow() const {
    return m->allow;
}

void effect::setallow(vekutil::text const& allow) {
    m->allow = allow;
}

bool effect::gettransition() const {
    return m->transition;
}

void effect::settransition(bool transition) {
    m->transition = transition;
}

vekutil::image* effect::geticon() {
    return &m->icon;
}

options* effect::getoptions() {
    return m->optionsref;
}

void effect::setrender(render* r) {
    m->render = r;
}

void* effect::getlist(unsigned short type) {
    return type < elementtypecount ? &m->lists[type] : nullptr;
}

unsigned long effect::getlistcount(unsigned short type) const {
    return type < elementtypecount ? m->lists[type].size() : 0;
}

element* effect::getlistitem(unsigned short type, unsigned long i) const {
    if (type >= elementtypecount || i >= m->lists[type].size()) {
        return nullptr;
    }
    return m->lists[type][i];
}

element* effect::findlistitem(unsigned short type, unsigned short name) const {
    if (type >= elementtypecount) {
        return nullptr;
    }
    for (element* e : m->lists[type]) {
        if (e->getname() == name) {
            return e;
        }
    }
    return nullptr;
}

element* effect::finditem(unsigned short name) const {
    for (unsigned short t = 0; t < elementtypecount; ++t) {
        if (element* e = findlistitem(t, name)) {
            return e;
        }
    }
    return nullptr;
}

unsigned short effect::newelementid(unsigned short type) {
    if (type >= elementtypecount) {
        return 0;
    }
    elementlist const& list = m->lists[type];
    std::uint16_t candidate =
        list.empty() ? std::uint16_t((type + 1) * 1000) : std::uint16_t(list.back()->getname() + 1);
    // Each step passes one taken name, so a list of n elements yields a free name within n
    // steps; the bound only matters for a list holding every 16-bit name.
    for (std::size_t step = 0; step <= list.size(); ++step) {
        bool const taken = std::any_of(list.begin(), list.end(), [candidate](element* e) {
            return e->getname() == candidate;
        });
        if (!taken) {
            break;
        }
        ++candidate;
    }
    return candidate;
}

element* effect::newelement(unsigned short type, unsigned short name, float start, float end,
                            unsigned short modify, unsigned short parent,
                            vekutil::text const& plugid) {
    switch (type) {
    case optionstype:
        return new options(name, start, end, modify, parent);
    case envelopetype:
        return new envelope(name, start, end, modify, parent);
    case plugintype: {
        host* h = m->render != nullptr ? m->render->gethost() : nullptr;
        if (h == nullptr) {
            return nullptr;
        }
        return h->getpluginorg()->newelement(plugid, name, start, end, modify, parent);
    }
    case mediatype:
        return new media(name, start, end, modify, parent);
    case surfacetype:
        return new surface(name, start, end, modify, parent);
    case cameratype:
        return new camera(name, start, end, modify, parent);
    case lighttype:
        return new light(name, start, end, modify, parent);
    case objecttype:
        return new object(name, start, end, modify, parent);
    default:
        return nullptr;
    }
}

element* effect::newelement(unsigned short type, float start, float end, unsigned short modify,
                            unsigned short parent, vekutil::text const& plugid) {
    return newelement(type, newelementid(type), start, end, modify, parent, plugid);
}

element* effect::newelement(unsigned short type, vekutil::text const& plugid) {
    return newelement(type, 0, 0.0f, 0.0f, 0, 0, plugid);
}

void effect::addelement(unsigned short type, element* e) {
    if (type < elementtypecount && e != nullptr) {
        m->lists[type].push_back(e);
    }
}

void effect::destroyelement(element* e) {
    if (e == nullptr) {
        return;
    }
    if (element* target = e->getmodifyptr()) {
        removeall(*target->getmodifiers(), e);
    }
    if (element* parent = e->getparentptr()) {
        removeall(*parent->getchildren(), e);
    }
    // Names need not be unique, so e can stand in the modifier or child lists of elements other
    // than its resolved target and parent: no list may keep it once it is gone.
    for (elementlist& list : m->lists) {
        for (element* other : list) {
            removeall(*other->getmodifiers(), e);
            removeall(*other->getchildren(), e);
        }
    }
    elementlist& modifiers = *e->getmodifiers();
    while (!modifiers.empty()) {
        element* modifier = modifiers.front();
        // Taken off the list first, so that a modifier whose own link no longer points here
        // cannot keep the loop going.
        modifiers.erase(modifiers.begin());
        modifier->setmodifyptr(nullptr);
        destroyelement(modifier);
    }
    for (element* child : *e->getchildren()) {
        child->setparent(0);
        child->setparentptr(nullptr);
    }
    e->getchildren()->clear();
    // The element leaves every list that holds it (its type can be changed through its
    // channels), and no object or surface keeps a pointer to it.
    for (elementlist& list : m->lists) {
        removeall(list, e);
    }
    for (element* o : m->lists[objecttype]) {
        if (auto* obj = dynamic_cast<object*>(o)) {
            for (unsigned short i = 0; i < obj->getsurfacecount(); ++i) {
                if (obj->getsurfaceptr(i) == e) {
                    obj->setsurfaceptr(i, nullptr);
                }
            }
        }
    }
    for (element* s : m->lists[surfacetype]) {
        if (auto* srf = dynamic_cast<surface*>(s); srf != nullptr && srf->getmediaptr() == e) {
            srf->setmediaptr(nullptr);
        }
    }
    if (e == m->optionsref) {
        m->optionsref = nullptr;
    }
    delete e;
}

void effect::destroyelement(unsigned short type, unsigned short name) {
    destroyelement(findlistitem(type, name));
}

void effect::uniquetextname(element* e) {
    if (e == nullptr) {
        return;
    }
    unsigned short const type = e->getelementtype();
    elementlist const empty;
    elementlist const& list = type < elementtypecount ? m->lists[type] : empty;
    vekutil::text const base = e->gettextname();
    vekutil::text candidate = base;
    // Among list.size() + 1 candidates one is always free of the other elements.
    for (unsigned long i = 0; i <= list.size(); ++i) {
        if (i > 0) {
            candidate = base;
            candidate += " ";
            candidate += i;
        }
        bool const taken = std::any_of(list.begin(), list.end(), [&](element* other) {
            return other != e && other->gettextname() == candidate;
        });
        if (!taken) {
            break;
        }
    }
    e->settextname(candidate);
}

void effect::calcpointers() {
    record& r = *m;
    r.optionsref =
        r.lists[optionstype].empty() ? nullptr : dynamic_cast<options*>(r.lists[optionstype][0]);
    for (elementlist& list : r.lists) {
        for (element* e : list) {
            e->setmodifyptr(nullptr);
            e->setparentptr(nullptr);
            e->getmodifiers()->clear();
            e->getchildren()->clear();
        }
    }
    for (elementlist& list : r.lists) {
        for (element* p : list) {
            if (p->getmodify() == 0) {
                continue;
            }
            for (elementlist& targets : r.lists) {
                for (element* q : targets) {
                    if (q->getname() == p->getmodify()) {
                        p->setmodifyptr(q);
                        q->getmodifiers()->push_back(p);
                    }
                }
            }
        }
    }
    for (element* o : r.lists[objecttype]) {
        auto* obj = dynamic_cast<object*>(o);
        if (obj == nullptr) {
            continue;
        }
        for (unsigned short i = 0; i < obj->getsurfacecount(); ++i) {
            obj->setsurfaceptr(i, nullptr);
            for (element* s : r.lists[surfacetype]) {
                auto* srf = dynamic_cast<surface*>(s);
                if (srf != nullptr && srf->getname() == obj->getsurfaceid(i)) {
                    obj->setsurfaceptr(i, srf);
                }
            }
        }
    }
    for (element* s : r.lists[surfacetype]) {
        auto* srf = dynamic_cast<surface*>(s);
        if (srf == nullptr) {
            continue;
        }
        srf->setmediaptr(nullptr);
        if (srf->getmedianame() == 0) {
            continue;
        }
        for (element* md : r.lists[mediatype]) {
            if (md->getname() == srf->getmedianame()) {
                srf->setmediaptr(md);
            }
        }
    }
    for (elementlist& list : r.lists) {
        for (element* child : list) {
            if (child->getparent() == 0) {
                continue;
            }
            for (elementlist& parents : r.lists) {
                for (element* s : parents) {
                    if (s->getname() == child->getparent()) {
                        child->setparentptr(s);
                        s->getchildren()->push_back(child);
                    }
                }
            }
        }
    }
}

bool effect::beginsequence(render* r) {
    if (m->insequence) {
        endsequence(r);
    }
    elementlist& medialist = m->lists[mediatype];
    for (element* e : medialist) {
        e->beginsequence(r);
    }
    std::uint32_t powwidth = 0;
    std::uint32_t powheight = 0;
    for (element* e : medialist) {
        if (auto* md = dynamic_cast<media*>(e)) {
            powwidth = std::max(powwidth, md->getimage()->powwidth);
            powheight = std::max(powheight, md->getimage()->powheight);
        }
    }
    for (element* e : medialist) {
        if (auto* md = dynamic_cast<media*>(e)) {
            vekutil::image& img = *md->getimage();
            img.powwidth = powwidth;
            img.powheight = powheight;
            // Without any loaded picture there is no shared size to scale to.
            img.powscalex = powwidth != 0 ? float(img.width) / float(powwidth) : 0.0f;
            img.powscaley = powheight != 0 ? float(img.height) / float(powheight) : 0.0f;
        }
    }
    for (unsigned short t : listsaftermedia) {
        for (element* e : m->lists[t]) {
            e->beginsequence(r);
        }
    }
    m->insequence = true;
    return true;
}

bool effect::beginframe(render* r) {
    float const percent = r != nullptr ? r->getpercent() : 0.0f;
    for (unsigned short t = 0; t < elementtypecount; ++t) {
        for (element* e : m->lists[t]) {
            if (e->getstart() > percent || e->getend() < percent) {
                e->setrender(false);
            }
            element* target = e->getmodifyptr();
            if (target != nullptr && !target->getrender()) {
                e->setrender(false);
            }
            if (t != plugintype) {
                if (e->getrender()) {
                    e->beginframe(r);
                }
                continue;
            }
            e->beginframe(r);
            auto* plug = dynamic_cast<plugin*>(e);
            if (plug != nullptr && plug->getrenderpoint() == renderpointinplace) {
                plug->render(r);
            }
        }
    }
    for (element* e : m->lists[plugintype]) {
        auto* plug = dynamic_cast<plugin*>(e);
        if (plug != nullptr && plug->getrenderpoint() == renderpointlast) {
            plug->render(r);
        }
    }
    return true;
}

bool effect::endframe(render* r) {
    for (elementlist& list : m->lists) {
        for (element* e : list) {
            if (e->getrender()) {
                e->endframe(r);
            }
        }
    }
    for (elementlist& list : m->lists) {
        for (element* e : list) {
            e->setrender(true);
        }
    }
    return true;
}

bool effect::endsequence(render* r) {
    if (!m->insequence) {
        return true;
    }
    for (elementlist& list : m->lists) {
        for (element* e : list) {
            e->endsequence(r);
        }
    }
    m->insequence = false;
    return true;
}

bool effect::canpreviewRT() {
    if (!limits().set) {
        readlimits(m->render);
    }
    rtlimits const& l = limits();
    if (contains(m->allow, "NOTRT")) {
        return false;
    }
    long stills = 0;
    long videos = 0;
    bool extratrack = false;
    for (element* e : m->lists[mediatype]) {
        auto* md = dynamic_cast<media*>(e);
        if (md == nullptr) {
            continue;
        }
        if (md->ishost()) {
            long long const track = md->gethosttrack();
            if (track == l.trackmax + 1LL) {
                extratrack = true;
            } else if (track > l.trackmax + 1LL) {
                return false;
            }
            continue;
        }
        if (md->getimage()->bufbytes == 0) {
            md->beginsequence(m->render);
        }
        if (md->gettime().totalsamples() > 1) {
            ++videos;
            if (videos > l.vidmax) {
                return false;
            }
        }
        ++stills;
        if (stills > l.bmpmax || (stills == l.bmpmax && extratrack)) {
            return false;
        }
    }
    unsigned long long polygons = 0;
    unsigned long long surfaces = 0;
    for (element* e : m->lists[objecttype]) {
        if (auto* obj = dynamic_cast<object*>(e)) {
            polygons += obj->getpolycount();
            if (obj->getpolycount() > 0) {
                surfaces += obj->getsurfacecount();
            }
        }
    }
    auto const above = [](unsigned long long count, long limit) {
        return limit < 0 || count > static_cast<unsigned long long>(limit);
    };
    return !above(surfaces, l.objmax) && !above(polygons, l.polymax);
}

bool effect::canrenderRT() {
    if (!canpreviewRT()) {
        return false;
    }
    if (options const* o = m->optionsref) {
        if (o->getantialias() != 0 || (o->getmotionblur() && o->getblurcount() != 0) ||
            (o->gettrails() && o->gettrailcount() != 0) || o->getshadows() ||
            o->getshadowsoftness() > 0.0f || o->getrendertype() != 0) {
            return false;
        }
    }
    if (!m->lists[plugintype].empty() || !m->lists[lighttype].empty()) {
        return false;
    }
    if (!m->lists[cameratype].empty()) {
        auto* cam = dynamic_cast<camera*>(m->lists[cameratype].front());
        camera const standard;
        if (cam != nullptr) {
            keypos a{};
            keypos b{};
            cam->getkeypos(a);
            standard.getkeypos(b);
            color ca{};
            color cb{};
            cam->getambient(ca);
            standard.getambient(cb);
            bool const sameplace =
                a.position == b.position && a.rotation == b.rotation && a.scale == b.scale;
            bool const sameambient = ca.red == cb.red && ca.green == cb.green &&
                                     ca.blue == cb.blue && ca.alpha == cb.alpha;
            if (!sameplace || std::fabs(cam->getfovy() - standard.getfovy()) > rtfovytolerance ||
                !sameambient || cam->getstandard() != standard.getstandard() ||
                cam->getmodifiercount() != 0) {
                return false;
            }
        }
    }
    long const bmpbytesmax = limits().bmpbytesmax;
    for (element* e : m->lists[mediatype]) {
        auto* md = dynamic_cast<media*>(e);
        if (md != nullptr && !md->ishost() && md->getmaintainoriginal() &&
            static_cast<long long>(md->getimage()->bufbytes) > bmpbytesmax) {
            return false;
        }
    }
    return true;
}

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
    if (contains(m->allow, "NOROT")) {
        o->setflightrotation(0.0f);
    }
    if (contains(m->allow, "NOLIGHT")) {
        o->setlighting(false);
    }
    if (contains(m->allow, "NOSHADOW")) {
        o->setshadows(false);
    }
    if (contains(m->allow, "NOSHINE")) {
        o->setshine(false);
    }
    if (contains(m->allow, "NOREV")) {
        o->setreverse(false);
    }
}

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
    if (!limits().set) {
        readlimits(m->render);
    }
    vekutil::text script;
    script.initsize(scriptroom);
    SC3D_BuildScript(this, script, limits().fullpath, scriptprodmacro);
    if (script.length() == 0) {
        return;
    }
    c.id = scriptid;
    c.size = std::uint32_t(script.length());
    c.allocate();
    if (c.data != nullptr) {
        std::memcpy(c.data, script.cstring(), c.size);
    }
}

namespace {

using plugheadwriter = void (*)(plugin& p, vekutil::chunk& c);

// Writes every element list by list, a "PLG1" chunk (filled by writehead) before each plug-in;
// false when a chunk could not be written.
bool writeelements(effect& e, vekutil::file& f, vekutil::chunk& c, plugheadwriter writehead) {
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
    if (withscript && canpreviewRT()) {
        vekutil::chunk c;
        writesc3d(c);
        f.writechunk(c);
    }
    return writeflatten(f);
}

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
    r.pendingid.clear();
}

bool effect::readfile(vekutil::text const& name, unsigned long wanted) {
    if (m->insequence) {
        endsequence(nullptr);
    }
    if (wanted == 0) {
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
                processchunk(c);
            } else if (c.id == wanted || (wanted == oldheaderid && c.id == headerid)) {
                processchunk(c);
                break;
            }
        }
    }
    calcpointers();
    readdefaults();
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
