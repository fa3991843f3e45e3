// The effect document: its elements, their names and links.
#include "vek/scene/effect.h"

#include <algorithm>
#include <cstdint>

#include "vek/render/host.h"
#include "vek/render/plugin.h"
#include "vek/render/pluginorg.h"
#include "vek/render/render.h"
#include "vek/scene/camera.h"
#include "vek/scene/effectrecord.h"
#include "vek/scene/element.h"
#include "vek/scene/envelope.h"
#include "vek/scene/light.h"
#include "vek/scene/media.h"
#include "vek/scene/object.h"
#include "vek/scene/options.h"
#include "vek/scene/surface.h"
#include "vek/scene/types.h"

namespace vek {

namespace {

// Erases by pointer value and takes out repeated entries too, since addelement lets one element
// stand in a list twice. The element itself is not deleted.
void removeall(elementlist& list, element* e) {
    std::erase(list, e);
}

} // namespace

// True when the keyword stands in the text, so for "NOROT" or "NOREV" true means that the
// restriction applies. It is a plain substring search: "xxNOLIGHTxx" contains "NOLIGHT". A hit at
// index 0 counts, hence >= 0 and not > 0.
bool allows(vekutil::text const& allow, char const* keyword) {
    return allow.find(keyword) >= 0;
}

effect::effect() : m(nullptr) {
    init();
}

effect::effect(effect const& other) : m(nullptr) {
    init();
    copy(other);
}

// The address test comes first because cleanup deletes the record that copy would then read.
// Pointers got earlier from geticon, getlist or getoptions lead into the old record or its
// elements and do not survive the assignment.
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

// Overwrites m without releasing it, so it is called only from the constructors and straight after
// cleanup.
void effect::init() {
    m = new record;
}

// Leaves m null, so init has to run before another member reads the record; the null test makes a
// second cleanup do nothing.
void effect::cleanup() {
    if (m == nullptr) {
        return;
    }
    // The sequence has to end while the elements still exist, since they are what endsequence
    // works on.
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
        // destroyelement also deletes the modifiers of the element, which may stand in this list
        // or another, so the loop takes the front afresh instead of holding an iterator. It ends
        // because the call removes at least the front element.
        while (!list.empty()) {
            destroyelement(list.front());
        }
    }
    delete m;
    m = nullptr;
}

// Expects the empty record that init makes: the clones are appended to the lists and do not
// replace what is there.
void effect::copy(effect const& other) {
    record const& o = *other.m;
    m->name = o.name;
    m->desc = o.desc;
    m->bestpct = o.bestpct;
    m->allow = o.allow;
    m->headertext = o.headertext;
    m->icon = o.icon;
    // The copy of an effect in a sequence counts as being in one too, so its cleanup will call
    // endsequence for the clones.
    m->insequence = o.insequence;
    m->transition = o.transition;
    m->render = o.render;
    for (unsigned short t = 0; t < elementtypecount; ++t) {
        for (element* e : o.lists[t]) {
            element* twin = e->clone();
            // An element that gives no clone is left out, which moves the later ones of its list
            // up by one place.
            if (twin != nullptr) {
                m->lists[t].push_back(twin);
            }
        }
    }
    // Links are found again by name inside the copy. optionsref is not copied above, because it
    // would point to an element that the other effect owns.
    calcpointers();
}

// The icon, the in-sequence flag and the render reference are not compared, so effects that differ
// only there are equal. Elements are matched by position, not by name.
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
        // Equal sizes are settled first so that y[i] stays in range below.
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

// Names can repeat across types, and the lowest type wins: with a camera and a light both named
// 6000, the camera (type 5) is returned.
element* effect::finditem(unsigned short name) const {
    for (unsigned short t = 0; t < elementtypecount; ++t) {
        if (element* e = findlistitem(t, name)) {
            return e;
        }
    }
    return nullptr;
}

// Starts from the last element, not from the highest name, and fills no gaps: names 6000, 6002
// give 6003, while 6001, 6000 start at 6001, find it taken and give 6002. Nothing is reserved, so
// two calls without an addelement between them give the same name.
unsigned short effect::newelementid(unsigned short type) {
    if (type >= elementtypecount) {
        return 0;
    }
    elementlist const& list = m->lists[type];
    // An empty camera list (type 5) gives (5 + 1) * 1000 = 6000.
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

// The name is taken as given, without a check for duplicates. modify and parent are names as well;
// the pointers follow from calcpointers once the element is in a list.
element* effect::newelement(unsigned short type, unsigned short name, float start, float end,
                            unsigned short modify, unsigned short parent,
                            vekutil::text const& plugid) {
    switch (type) {
    case optionstype:
        return new options(name, start, end, modify, parent);
    case envelopetype:
        return new envelope(name, start, end, modify, parent);
    // The braces keep h inside this case; without them the later labels would jump past its
    // initialization, which C++ does not allow.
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
    // A type above 7 gets the name 0 here, and the call still ends in null.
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

// Unlinks e before it descends to the modifiers, and that order ends cycles. If 2000 and 2001
// modify each other, destroying 2001 first takes it off the modifier list of 2000, then destroys
// 2000, which has no modifier left by then, and deletes 2001 last.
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
    // The recursion can take further entries off this same list, so the loop tests it afresh and
    // keeps no iterator.
    while (!modifiers.empty()) {
        element* modifier = modifiers.front();
        // Taken off the list first, so that a modifier whose own link no longer points here
        // cannot keep the loop going.
        modifiers.erase(modifiers.begin());
        modifier->setmodifyptr(nullptr);
        destroyelement(modifier);
    }
    for (element* child : *e->getchildren()) {
        // The parent name goes to 0 along with the pointer; otherwise the next calcpointers would
        // attach the child to another element of that name.
        child->setparent(0);
        child->setparentptr(nullptr);
    }
    e->getchildren()->clear();
    // The element leaves every list that holds it (its type can be changed through its
    // channels), and no object or surface keeps a pointer to it.
    for (elementlist& list : m->lists) {
        removeall(list, e);
    }
    // addelement does not compare the class of an element with the list it goes into, hence the
    // casts here and below.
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
    // Stays null until the next calcpointers, even if another options element remains in list 0.
    if (e == m->optionsref) {
        m->optionsref = nullptr;
    }
    delete e;
}

void effect::destroyelement(unsigned short type, unsigned short name) {
    destroyelement(findlistitem(type, name));
}

// The number goes after the whole current name: with "Light" and "Light 1" taken, "Light" becomes
// "Light 2", but a second "Light 1" becomes "Light 1 1". For a type above 7 the empty list stands
// in and the name is kept.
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

// Rebuilds the links from the names, so it has to run again after elements are added or link names
// change. Clearing is a pass of its own over all lists: links cross lists, and clearing one list
// while linking another would wipe entries just made.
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
            // The search goes on after a match, as names can repeat: each element of that name
            // lists p as a modifier, while p's own pointer ends at the last match in type and list
            // order. This is why destroyelement sweeps all lists and does not trust that pointer
            // alone.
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
            // Null first, so that an id without a surface does not keep the pointer of an earlier
            // run. Among surfaces of one name the last one stays.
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
            // Name 0 stands for no parent, as it does for the modify target and the media name
            // above, so an element named 0 gets no children here.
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

} // namespace vek
