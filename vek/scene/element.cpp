// The common base of every item in an effect.
#include "vek/scene/element.h"

#include <cmath>
#include <cstdint>

#include "vek/util/littleendian.h"

namespace vek {

namespace {

// Two bytes for the name, four each for start and end, two each for modify and parent: 2 + 4 + 4 +
// 2 + 2 = 14. The text name follows as a 32-bit count and its characters.
constexpr unsigned long fixedheadsize = 14;
constexpr unsigned long textcountsize = 4;

// Truncates toward zero and keeps the low 16 bits. Values a 32-bit conversion cannot hold
// give 0 instead of undefined behaviour.
std::uint16_t tou16(float value) {
    float const whole = std::trunc(value);
    // The condition is written as a negated range so that NaN, which fails both comparisons, ends
    // up here too. Inside the range, 70000 gives 4464 and -1.5 gives 65535.
    if (!(whole > -2147483648.0f && whole < 2147483648.0f)) {
        return 0;
    }
    return std::uint16_t(std::int32_t(whole));
}

float fromflag(bool flag) {
    return flag ? 1.0f : 0.0f;
}

// Present links never read 0.0: an address whose low 32 bits are all zero still gives 1.0.
float linknumber(void const* link) {
    if (link == nullptr) {
        return 0.0f;
    }
    auto const address = reinterpret_cast<std::uintptr_t>(link);
    // A float has 24 significant bits, so the address gets rounded and different elements can give
    // the same number. The result is good for telling a link from no link, not for identifying its
    // target.
    return float(std::uint32_t(address) | 1u);
}

element* at(elementlist const& list, unsigned long i) {
    return i < list.size() ? list[i] : nullptr;
}

// Null entries are skipped, and with duplicate names the earliest entry in the list wins.
element* named(elementlist const& list, unsigned short name) {
    for (element* e : list) {
        if (e != nullptr && e->getname() == name) {
            return e;
        }
    }
    return nullptr;
}

} // namespace

// Links exist twice: as names in head, which are what gets written, and as the pointers and lists
// here, which are filled from outside. Changing one side does not update the other. The destructor
// deletes this record but not the elements that modifyptr and parentptr point to.
struct element::record {
    unsigned short elementtype = 0;
    element* modifyptr = nullptr;
    elementlist modifiers;
    element* parentptr = nullptr;
    elementlist children;
    vek::head head;
    bool selected = false;
    bool render = true;
};

element::element() : m(new record) {}

element::element(unsigned short name, float start, float end, unsigned short modify,
                 unsigned short parent)
    : m(new record) {
    m->head.name = name;
    m->head.start = start;
    m->head.end = end;
    m->head.modify = modify;
    m->head.parent = parent;
}

element::element(element const& other) : m(new record) {
    copy(other);
}

element& element::operator=(element const& other) {
    // Without this test, assigning an element to itself would clear its own two link pointers in
    // copy.
    if (this != &other) {
        copy(other);
    }
    return *this;
}

element::~element() {
    delete m;
}

// Takes over type, head and flags but no links: both pointers become null, and the modifier and
// child lists are not copied. The links have to be set again for the effect the element ends up
// in.
void element::copy(element const& other) {
    m->elementtype = other.m->elementtype;
    m->head = other.m->head;
    m->selected = other.m->selected;
    m->render = other.m->render;
    m->modifyptr = nullptr;
    m->parentptr = nullptr;
}

// Channels 1000 to 1007 can be set; the link channels from 1008 on fall through to the default and
// are ignored. One float is read before the channel is looked at, so values must hold at least one
// even for an unknown channel.
void element::set(unsigned short channel, unsigned long /*index*/, float* values) {
    if (values == nullptr) {
        return;
    }
    float const v = values[0];
    switch (channel) {
    case 1000:
        m->elementtype = tou16(v);
        break;
    case 1001:
        m->head.name = tou16(v);
        break;
    case 1002:
        m->head.start = v;
        break;
    case 1003:
        m->head.end = v;
        break;
    case 1004:
        m->head.modify = tou16(v);
        break;
    case 1005:
        m->head.parent = tou16(v);
        break;
    case 1006:
        m->render = v != 0.0f;
        break;
    case 1007:
        m->selected = v != 0.0f;
        break;
    default:
        break;
    }
}

void element::set(unsigned short channel, float* values) {
    set(channel, 0, values);
}

// An unknown channel leaves values[0] as it was, so a caller that wants a defined result has to
// preset it. From 1010 on, each list offers its count, an entry by position, an entry by name and
// the list itself.
void element::get(unsigned short channel, unsigned long index, float* values) {
    if (values == nullptr) {
        return;
    }
    // The by-name channels use the low 16 bits of the index as the name, so 65537 looks up name 1.
    auto const byname = std::uint16_t(index);
    switch (channel) {
    case 1000:
        values[0] = float(m->elementtype);
        break;
    case 1001:
        values[0] = float(m->head.name);
        break;
    case 1002:
        values[0] = m->head.start;
        break;
    case 1003:
        values[0] = m->head.end;
        break;
    case 1004:
        values[0] = float(m->head.modify);
        break;
    case 1005:
        values[0] = float(m->head.parent);
        break;
    case 1006:
        values[0] = fromflag(m->render);
        break;
    case 1007:
        values[0] = fromflag(m->selected);
        break;
    case 1008:
        values[0] = linknumber(m->modifyptr);
        break;
    case 1009:
        values[0] = linknumber(m->parentptr);
        break;
    case 1010:
        values[0] = float(m->modifiers.size());
        break;
    case 1011:
        values[0] = linknumber(at(m->modifiers, index));
        break;
    case 1012:
        values[0] = linknumber(named(m->modifiers, byname));
        break;
    case 1013:
        values[0] = linknumber(&m->modifiers);
        break;
    case 1014:
        values[0] = float(m->children.size());
        break;
    case 1015:
        values[0] = linknumber(at(m->children, index));
        break;
    case 1016:
        values[0] = linknumber(named(m->children, byname));
        break;
    case 1017:
        values[0] = linknumber(&m->children);
        break;
    default:
        break;
    }
}

void element::get(unsigned short channel, float* values) {
    get(channel, 0, values);
}

bool element::beginsequence(render* /*r*/) {
    return false;
}

bool element::beginframe(render* /*r*/) {
    return false;
}

bool element::endframe(render* /*r*/) {
    return false;
}

bool element::endsequence(render* /*r*/) {
    return false;
}

// Element type, text name, links and lists are left out, so a copy equals its source although its
// pointers are null. Start and end are compared exactly.
bool element::operator==(element const& other) const {
    head const& a = m->head;
    head const& b = other.m->head;
    return a.name == b.name && a.start == b.start && a.end == b.end && a.modify == b.modify &&
           a.parent == b.parent && m->selected == other.m->selected && m->render == other.m->render;
}

bool element::operator!=(element const& other) const {
    return !(*this == other);
}

unsigned short element::getelementtype() const {
    return m->elementtype;
}
unsigned short element::getname() const {
    return m->head.name;
}
float element::getstart() const {
    return m->head.start;
}
float element::getend() const {
    return m->head.end;
}
unsigned short element::getmodify() const {
    return m->head.modify;
}
unsigned short element::getparent() const {
    return m->head.parent;
}
vekutil::text const& element::gettextname() const {
    return m->head.textname;
}
element* element::getmodifyptr() const {
    return m->modifyptr;
}
element* element::getparentptr() const {
    return m->parentptr;
}
bool element::getselected() const {
    return m->selected;
}
bool element::getrender() const {
    return m->render;
}

// Elements that refer to this one by its old name are not updated; their modify or parent number
// has to be changed separately.
void element::setname(unsigned short name) {
    m->head.name = name;
}
void element::setstart(float start) {
    m->head.start = start;
}
void element::setend(float end) {
    m->head.end = end;
}
void element::setmodify(unsigned short modify) {
    m->head.modify = modify;
}
void element::setparent(unsigned short parent) {
    m->head.parent = parent;
}
void element::settextname(vekutil::text const& textname) {
    m->head.textname = textname;
}
// Sets this side of the link alone. Neither the modify name nor the modifier list of the target
// changes, so whoever sets the pointer must keep those in step.
void element::setmodifyptr(element* target) {
    m->modifyptr = target;
}
void element::setparentptr(element* parent) {
    m->parentptr = parent;
}
void element::setselected(bool selected) {
    m->selected = selected;
}
void element::setrender(bool render) {
    m->render = render;
}

unsigned long element::getmodifiercount() const {
    return m->modifiers.size();
}
unsigned long element::getchildcount() const {
    return m->children.size();
}
element* element::getmodifier(unsigned long i) const {
    return at(m->modifiers, i);
}
element* element::getchild(unsigned long i) const {
    return at(m->children, i);
}

element* element::getmodifierbyname(unsigned short name) const {
    return named(m->modifiers, name);
}

element* element::getchildbyname(unsigned short name) const {
    return named(m->children, name);
}

// Hands out the live list, not a copy; this is how the links are filled in from outside.
elementlist* element::getmodifiers() {
    return &m->modifiers;
}
elementlist* element::getchildren() {
    return &m->children;
}

void element::setelementtype(unsigned short type) {
    m->elementtype = type;
}
head& element::gethead() {
    return m->head;
}

// The caller provides the room: 14 bytes plus the text with its count, so 22 for the text name
// "Zoom". The offsets must stay the same as in readhead.
unsigned char* element::writehead(unsigned char* p) {
    head& h = m->head;
    vekutil::le::put16(p, h.name);
    vekutil::le::putfloat(p + 2, h.start);
    vekutil::le::putfloat(p + 6, h.end);
    vekutil::le::put16(p + 10, h.modify);
    vekutil::le::put16(p + 12, h.parent);
    return h.textname.write(p + fixedheadsize);
}

unsigned long element::readhead(unsigned char* data, unsigned long size) {
    head& h = m->head;
    // Resetting first means that fields missing from a short chunk get their defaults and not
    // values from an earlier read.
    h = head{};
    if (data == nullptr) {
        return size;
    }
    // Each field is taken only if it is there in full. A size of 8 gives name and start, while
    // end, modify and parent keep their defaults.
    if (size >= 2) {
        h.name = vekutil::le::get16(data);
    }
    if (size >= 6) {
        h.start = vekutil::le::getfloat(data + 2);
    }
    if (size >= 10) {
        h.end = vekutil::le::getfloat(data + 6);
    }
    if (size >= 12) {
        h.modify = vekutil::le::get16(data + 10);
    }
    if (size >= fixedheadsize) {
        h.parent = vekutil::le::get16(data + 12);
    }
    if (size < fixedheadsize + textcountsize) {
        return size;
    }
    // The test above guarantees at least 18 bytes, so the subtraction cannot wrap. Comparing count
    // with the remaining room also avoids adding a huge count to 18, which could overflow. A count
    // that is too large returns size, leaving the caller nothing more to read.
    unsigned long const room = size - fixedheadsize - textcountsize;
    unsigned long const count = vekutil::le::get32(data + fixedheadsize);
    if (count > room) {
        return size;
    }
    // The pointer goes to the count, not to the first character, because the text reads its own
    // count again.
    h.textname.read(data + fixedheadsize);
    return fixedheadsize + textcountsize + count;
}

} // namespace vek
