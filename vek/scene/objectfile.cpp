// The object element's stored forms: the "OBJ1" chunk of effect files, the "OBF1" mesh chunk
// and the mesh file ("VEKO") that carries the mesh with its surfaces and their media.
#include <algorithm>
#include <cstdint>

#include "vek/scene/effect.h"
#include "vek/scene/fieldwriter.h"
#include "vek/scene/media.h"
#include "vek/scene/object.h"
#include "vek/scene/surface.h"
#include "vek/scene/types.h"
#include "vek/util/file.h"
#include "vek/util/littleendian.h"

namespace vek {

namespace {

// The tags are compared with chunk ids before a payload is read, so a chunk of another kind leaves
// the object as it was.
constexpr std::uint32_t objectid = vekutil::chunkid("OBJ1");
constexpr std::uint32_t meshid = vekutil::chunkid("OBF1");
constexpr std::uint32_t surfacechunkid = vekutil::chunkid("SRF1");
constexpr std::uint32_t mediachunkid = vekutil::chunkid("MED1");
constexpr unsigned long meshfileid = vekutil::chunkid("VEKO");

// Three position floats, two texture floats, four color floats and a 32-bit share: 12 + 8 + 16 + 4
// = 40 bytes.
constexpr unsigned long storedpointsize = 40;
// Two 16-bit surface indices, front then back. The polygon count itself is not stored, because the
// reader takes it from the mesh that createpoints made.
constexpr unsigned long storedpolygonsize = 4;
constexpr unsigned long storedmorphpointsize = 12;
// The fields of "OBJ1" after the head's 14 bytes and the three texts' counts: 63 bytes of
// settings and 21 that carry nothing, less the 15 that the texts' sizes count beyond their
// characters.
constexpr unsigned long objectpayloadsize = 95;
// The settings before this tail are 36 of placement, 4 of morph, 4 flags, 4 of dissolve, 1 of
// transition, 12 of pivot and 2 of surface count, which gives 63.
constexpr unsigned long objecttailsize = 21;

// One more than the 4-byte count and the characters that cursor reads back. objectpayloadsize is
// lower by the same amount for the three texts, so the two have to change together.
unsigned long storedsize(vekutil::text const& t) {
    return t.length() + 5;
}

// The copy gives write() a text that is not const. The result is the position just behind the
// text, where the next field goes.
unsigned char* puttext(unsigned char* p, vekutil::text const& t) {
    vekutil::text copy(t);
    return copy.write(p);
}

// Reads little-endian fields from a payload in order. A field that does not lie wholly inside
// the payload is not read (its destination keeps its value) and the position moves to the
// end, so that nothing after a damaged or overlong field is taken from the wrong place.
class cursor {
  public:
    // The payload is borrowed and must outlive the cursor. Null data needs a size of 0, so that no
    // field fits and nothing is dereferenced.
    cursor(unsigned char const* data, unsigned long size) : data(data), size(size) {}

    // Cannot wrap, because offset is moved only by amounts that were checked to fit, or set to
    // size.
    unsigned long remaining() const { return size - offset; }

    // Compares with what is left instead of adding n to offset, since that sum could wrap for a
    // huge n.
    bool fits(unsigned long n) const { return n <= remaining(); }

    void skip(unsigned long n) { offset = fits(n) ? offset + n : size; }

    // Returns null when n bytes are not there. Callers either test for that or have limited their
    // counts beforehand.
    unsigned char const* take(unsigned long n) {
        if (!fits(n)) {
            offset = size;
            return nullptr;
        }
        unsigned char const* p = data + offset;
        offset += n;
        return p;
    }

    void get(std::uint16_t& out) {
        if (unsigned char const* p = take(2)) {
            out = vekutil::le::get16(p);
        }
    }

    void get(std::uint32_t& out) {
        if (unsigned char const* p = take(4)) {
            out = vekutil::le::get32(p);
        }
    }

    void get(float& out) {
        if (unsigned char const* p = take(4)) {
            out = vekutil::le::getfloat(p);
        }
    }

    // Any byte other than 0 reads as true, so a stored 7 sets the flag just as 1 does.
    void get(bool& out) {
        if (unsigned char const* p = take(1)) {
            out = *p != 0;
        }
    }

    void get(point3d& out) {
        // Checked as a whole: with 8 bytes left, x and y would otherwise be replaced while z kept
        // its old value.
        if (fits(12)) {
            get(out.x);
            get(out.y);
            get(out.z);
        } else {
            offset = size;
        }
    }

    void get(keypos& out) {
        // Three points of 12 bytes each, taken together or not at all, so a cut placement never
        // mixes old and new parts.
        if (fits(36)) {
            get(out.position);
            get(out.rotation);
            get(out.scale);
        } else {
            offset = size;
        }
    }

    // A text in its stored form; one whose count runs past the payload is read as empty.
    void get(vekutil::text& out) {
        out.clear();
        // The test for 4 bytes has to come first: it keeps the count's read inside the payload and
        // stops the subtraction from wrapping. A count of 0xFFFFFFF0 with 84 bytes left gives an
        // empty text and ends the reading.
        if (!fits(4) || vekutil::le::get32(data + offset) > remaining() - 4) {
            offset = size;
            return;
        }
        std::uint32_t const count = vekutil::le::get32(data + offset);
        vekutil::text stored;
        // read() receives only a start address and no limit, so it depends on the check above
        // having accepted the count.
        stored.read(const_cast<unsigned char*>(data + offset));
        out = stored;
        offset += 4 + count;
    }

  private:
    unsigned char const* data;
    unsigned long size;
    unsigned long offset = 0;
};

// The caller has made n points and limited n to the whole points present, so take() cannot return
// null here.
void readpoints(object& o, cursor& in, unsigned long n) {
    float* positions = o.getpoints();
    float* textures = o.getpointtextures();
    float* colors = o.getpointcolors();
    unsigned long* shares = o.getpointshares();
    for (unsigned long i = 0; i < n; ++i) {
        unsigned char const* p = in.take(storedpointsize);
        for (std::size_t k = 0; k < 3; ++k) {
            positions[3 * i + k] = vekutil::le::getfloat(p + 4 * k);
        }
        for (std::size_t k = 0; k < 2; ++k) {
            textures[2 * i + k] = vekutil::le::getfloat(p + 12 + 4 * k);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            colors[4 * i + k] = vekutil::le::getfloat(p + 20 + 4 * k);
        }
        // Taken as stored, without a range check: a damaged chunk can leave a share beyond the
        // point count.
        shares[i] = vekutil::le::get32(p + 36);
    }
}

void readpolygons(object& o, cursor& in) {
    unsigned long const polygons = o.getpolycount();
    for (unsigned long t = 0; t < polygons; ++t) {
        // Starting from 0 for each polygon means that polygons behind the end of the payload get
        // surface index 0 on both sides.
        std::uint16_t front = 0;
        std::uint16_t back = 0;
        in.get(front);
        in.get(back);
        o.setpolysurfacefront(t, front);
        o.setpolysurfaceback(t, back);
    }
}

// Needs m limited to the complete sets present, because the pointer from take() is used unchecked.
// The sets the object had before are replaced.
void readmorphsets(object& o, cursor& in, unsigned long m, unsigned long n) {
    o.createmorphsets(m);
    float** sets = o.getmorphsets();
    if (sets == nullptr) {
        return;
    }
    for (unsigned long k = 0; k < m; ++k) {
        unsigned char const* p = in.take(storedmorphpointsize * n);
        for (unsigned long f = 0; f < 3 * n; ++f) {
            sets[k][f] = vekutil::le::getfloat(p + 4 * f);
        }
    }
}

// Goes through getmorphpoint rather than the raw arrays, because a set may have been made for
// fewer points than the mesh has now.
void putmorphsets(fieldwriter& out, object const& o, unsigned long m, unsigned long n) {
    for (unsigned long k = 0; k < m; ++k) {
        for (unsigned long i = 0; i < n; ++i) {
            point3d p;
            o.getmorphpoint(k, i, p);
            out.put(p);
        }
    }
}

} // namespace

// Reads in the order writefilechunk writes: points, polygon surfaces, morph sets, surface count,
// original flag. Once a part is found cut, the rest is skipped and later counts read as 0.
void object::readfilechunk(vekutil::chunk& c) {
    if (c.id != meshid) {
        return;
    }
    cursor in(c.data, c.data != nullptr ? c.size : 0);
    std::uint32_t stored = 0;
    in.get(stored);
    // A count never promises more points than the chunk holds: only those present are made.
    unsigned long const n = std::min<unsigned long>(stored, in.remaining() / storedpointsize);
    createpoints(n);
    // A different count means the points could not be made as asked, and readpoints would write
    // past the arrays.
    if (getpointcount() != n) {
        return;
    }
    readpoints(*this, in, n);
    // What is left is a piece of a point, not polygon data. With 6 points stored but 100 bytes
    // present, 2 are read and the other 20 bytes are dropped.
    if (n < stored) {
        in.skip(in.remaining());
    }
    readpolygons(*this, in);
    std::uint32_t morphs = 0;
    in.get(morphs);
    // Without points a set has no bytes, and the division below would be by zero.
    if (morphs != 0 && n != 0) {
        unsigned long const room = in.remaining() / (storedmorphpointsize * n);
        unsigned long const m = std::min<unsigned long>(morphs, room);
        readmorphsets(*this, in, m, n);
        // The bytes behind the last complete set belong to a cut set and must not be taken for the
        // surface count.
        if (m < morphs) {
            in.skip(in.remaining());
        }
    } else {
        createmorphsets(0);
    }
    std::uint16_t surfaces = 0;
    in.get(surfaces);
    // Makes entries without ids, since this chunk stores just their number. readfileplus or read()
    // fills them afterwards.
    createsurfacelist(surfaces);
    // The flag's byte may be absent, in which case the object keeps the flag it has.
    if (in.remaining() >= 1) {
        bool original = false;
        in.get(original);
        setoriginal(original);
    }
}

void object::writefilechunk(vekutil::chunk& c) {
    unsigned long const n = getpointcount();
    unsigned long const p = getpolycount();
    unsigned long const m = getmorphcount();
    // The 11 bytes are the point count (4), morph count (4), surface count (2) and flag (1). Three
    // points without sets give 40 * 3 + 4 + 11 = 135. The sum is made in 64 bits so that it cannot
    // wrap before the test below.
    unsigned long long const size =
        (storedmorphpointsize * (unsigned long long)m + storedpointsize) * n +
        storedpolygonsize * (unsigned long long)p + 11;
    c.id = meshid;
    // The chunk's size field has 32 bits. A larger mesh leaves a chunk with the id and no payload.
    if (size > 0xFFFFFFFFull) {
        c = vekutil::chunk{};
        c.id = meshid;
        return;
    }
    c.size = std::uint32_t(size);
    c.allocate();
    if (c.data == nullptr) {
        return;
    }
    // The writer is given no limit, so the fields put below must add up to exactly the size
    // computed above.
    fieldwriter out(c.data);
    out.put(std::uint32_t(n));
    float const* positions = getpoints();
    float const* textures = getpointtextures();
    float const* colors = getpointcolors();
    unsigned long const* shares = getpointshares();
    for (unsigned long i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) {
            out.put(positions[3 * i + k]);
        }
        out.put(textures[2 * i]);
        out.put(textures[2 * i + 1]);
        for (int k = 0; k < 4; ++k) {
            out.put(colors[4 * i + k]);
        }
        out.put(std::uint32_t(shares[i]));
    }
    for (unsigned long t = 0; t < p; ++t) {
        out.put(std::uint16_t(getpolysurfacefront(t)));
        out.put(std::uint16_t(getpolysurfaceback(t)));
    }
    // Written even when there are no points. The reader then drops the count, as no set data
    // follows it.
    out.put(std::uint32_t(m));
    if (m != 0 && n != 0) {
        putmorphsets(out, *this, m, n);
    }
    out.put(std::uint16_t(getsurfacecount()));
    out.put(getoriginal());
}

// Reads the first chunk and ignores surfaces behind it. A file that cannot be opened under the
// "VEKO" id leaves the object unchanged.
void object::readfile(vekutil::text const& name) {
    vekutil::file f;
    f.create(name, meshfileid, 0);
    if (f.geterror() == 0) {
        vekutil::chunk c;
        if (f.readchunk(c) == 0) {
            readfilechunk(c);
        }
    }
    f.close();
}

void object::readfileplus(vekutil::text const& name, effect* e) {
    vekutil::file f;
    f.create(name, meshfileid, 0);
    if (f.geterror() != 0) {
        f.close();
        return;
    }
    vekutil::chunk c;
    if (f.readchunk(c) != 0 || c.id != meshid) {
        f.close();
        return;
    }
    readfilechunk(c);
    // Without an effect there is nowhere to put surfaces and media, so the result is the same as
    // that of readfile.
    if (e == nullptr) {
        f.close();
        return;
    }
    // The mesh chunk has just set this count, so surface chunks beyond it stay unread.
    for (unsigned short i = 0; i < getsurfacecount(); ++i) {
        if (f.readchunk(c) != 0 || c.id != surfacechunkid) {
            break;
        }
        auto* s = new surface;
        s->read(c);
        // The stored name may already be taken in this effect. The new one is set before the
        // surface is added, and the object's list entry uses it too.
        s->setname(e->newelementid(surfacetype));
        e->addelement(surfacetype, s);
        setsurfaceid(i, s->getname());
        setsurfaceptr(i, s);
        // The surface's stored media name decides what comes next: 0 means another surface chunk,
        // anything else a media chunk.
        if (s->getmedianame() == 0) {
            continue;
        }
        if (f.readchunk(c) != 0 || c.id != mediachunkid) {
            break;
        }
        auto* md = new media;
        md->read(c);
        md->setname(e->newelementid(mediatype));
        // The surface must follow the media to its new name, or it would still refer to the name
        // from the file.
        s->setmedianame(md->getname());
        s->setmediaptr(md);
        e->addelement(mediatype, md);
    }
    f.close();
}

// Writes the mesh chunk, then each surface followed directly by its media element if it has one.
// readfileplus depends on this order.
void object::writefile(vekutil::text const& name) {
    vekutil::file f;
    f.create(name, meshfileid, 1);
    if (f.geterror() != 0) {
        f.close();
        return;
    }
    vekutil::chunk c;
    writefilechunk(c);
    f.writechunk(c);
    for (unsigned short i = 0; i < getsurfacecount(); ++i) {
        surface* s = getsurfaceptr(i);
        // The reader fills the surface list in order, so a gap would move every later surface
        // to the wrong position: an unresolved entry ends the list in the file.
        if (s == nullptr) {
            break;
        }
        s->write(c);
        f.writechunk(c);
        if (element* md = s->getmediaptr()) {
            md->write(c);
            f.writechunk(c);
        }
    }
    f.close();
}

void object::write(vekutil::chunk& c) {
    vekutil::text const& filename = getfilename();
    vekutil::text const& mastername = getmastername();
    unsigned short const surfaces = getsurfacecount();
    c.id = objectid;
    // Must match the fields put below, since they are written without a limit. With "cube",
    // "X:none.vko", "master" and three ids it is 9 + 15 + 11 + 6 + 95 = 136.
    c.size = std::uint32_t(storedsize(gethead().textname) + storedsize(filename) +
                           storedsize(mastername) + 2ul * surfaces + objectpayloadsize);
    c.allocate();
    if (c.data == nullptr) {
        return;
    }
    unsigned char* p = writehead(c.data);
    p = puttext(p, filename);
    p = puttext(p, mastername);
    fieldwriter out(p);
    out.put(*getkeypos());
    out.put(getmorph());
    out.put(getshadowself());
    out.put(getshadowcast());
    out.put(getshadowreceive());
    out.put(getmorphsurfaces());
    out.put(getdissolve());
    out.put(gettransition());
    out.put(*getpivot());
    out.put(std::uint16_t(surfaces));
    for (unsigned short i = 0; i < surfaces; ++i) {
        // Ids are stored, not pointers, so a reader has to find the surfaces again by id.
        out.put(std::uint16_t(getsurfaceid(i)));
    }
    std::fill_n(out.position(), objecttailsize, 0);
}

void object::read(vekutil::chunk& c) {
    if (c.id != objectid) {
        return;
    }
    unsigned long const size = c.data != nullptr ? c.size : 0;
    // The head's reader tells how many bytes it used, and the cursor starts behind them.
    unsigned long const offset = readhead(c.data, size);
    cursor in(c.data + offset, size - offset);
    vekutil::text name;
    in.get(name);
    setfilename(name);
    // Has to come before the surface ids are read: the mesh chunk makes its own surface list,
    // which would otherwise replace the element's.
    readfile(name);
    in.get(name);
    setmastername(name);
    // Each setting starts from its current value, so a field missing from a short chunk leaves
    // that setting unchanged.
    keypos placement = *getkeypos();
    in.get(placement);
    setkeypos(placement);
    float value = getmorph();
    in.get(value);
    setmorph(value);
    bool flag = getshadowself();
    in.get(flag);
    setshadowself(flag);
    flag = getshadowcast();
    in.get(flag);
    setshadowcast(flag);
    flag = getshadowreceive();
    in.get(flag);
    setshadowreceive(flag);
    flag = getmorphsurfaces();
    in.get(flag);
    setmorphsurfaces(flag);
    value = getdissolve();
    in.get(value);
    setdissolve(value);
    flag = gettransition();
    in.get(flag);
    settransition(flag);
    in.get(*getpivot());
    // Stays 0 when the chunk ends before the count, which leaves the surface list empty.
    std::uint16_t stored = 0;
    in.get(stored);
    // Only ids present in the chunk make entries of the surface list.
    auto const surfaces = std::uint16_t(std::min<unsigned long>(stored, in.remaining() / 2));
    createsurfacelist(surfaces);
    for (unsigned short i = 0; i < surfaces; ++i) {
        std::uint16_t id = 0;
        in.get(id);
        setsurfaceid(i, id);
    }
}

} // namespace vek
