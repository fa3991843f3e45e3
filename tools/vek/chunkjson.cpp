// One chunk of a chunk stream as a JSON entry and back, byte for byte.
#include "tools/vek/chunkjson.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tools/vek/elementjson.h"
#include "tools/vek/jsonerror.h"
#include "tools/vek/jsonfields.h"
#include "vek/scene/object.h"
#include "vek/util/littleendian.h"

namespace vektool {

namespace {

using vekutil::chunkid;

// The ids are compile-time constants so that they can serve as case labels in fieldsof and
// buildfields.
constexpr std::uint32_t headerid = chunkid("HED2");
constexpr std::uint32_t imageid = chunkid("IMG1");
constexpr std::uint32_t plugid = chunkid("PLG1");
constexpr std::uint32_t scriptid = chunkid("SC3D");
constexpr std::uint32_t meshid = chunkid("OBF1");
constexpr std::size_t rawperline = 32;

// Reads stored fields one after another; ok turns false once a field runs past the end.
struct cursor {
    // The bytes belong to the chunk, which has to outlive the cursor.
    unsigned char const* data;
    std::size_t size;
    std::size_t at = 0;
    bool ok = true;

    bool fits(std::size_t n) {
        // The room left is compared by subtraction because at + n could wrap for a huge stored
        // length. Once false, ok stays false, so callers may read a whole run of fields and test
        // it once at the end.
        ok = ok && at <= size && n <= size - at;
        return ok;
    }
    std::uint8_t u8() { return fits(1) ? data[at++] : 0; }
    std::uint16_t u16() {
        // A failed read gives 0 and leaves at where it was.
        std::uint16_t const v = fits(2) ? vekutil::le::get16(data + at) : 0;
        at += ok ? 2 : 0;
        return v;
    }
    std::uint32_t u32() {
        std::uint32_t const v = fits(4) ? vekutil::le::get32(data + at) : 0;
        at += ok ? 4 : 0;
        return v;
    }
    float f32() { return std::bit_cast<float>(u32()); }
    std::string text() {
        std::uint32_t const n = u32();
        // The stored length is checked before the string is made, so a damaged length allocates
        // nothing.
        if (!fits(n)) {
            return {};
        }
        std::string s(reinterpret_cast<char const*>(data + at), n);
        at += n;
        return s;
    }
};

// Appends stored fields to a byte block.
struct sink {
    std::vector<unsigned char> bytes;

    void u8(std::uint8_t v) { bytes.push_back(v); }
    void u16(std::uint16_t v) {
        // The low byte goes first, matching the little-endian reads in cursor: 0x1234 is stored as
        // 34 12.
        u8(std::uint8_t(v));
        u8(std::uint8_t(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(std::uint16_t(v));
        u16(std::uint16_t(v >> 16));
    }
    void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
    void text(std::string const& s) {
        u32(std::uint32_t(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    void zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
};

// Gives the chunk its id and size, then has it allocate its data; running out of memory is
// reported as a jsonerror like the faults in the JSON.
void fill(vekutil::chunk& c, std::uint32_t id, std::vector<unsigned char> const& bytes) {
    c.id = id;
    c.size = std::uint32_t(bytes.size());
    c.allocate();
    if (c.data == nullptr) {
        throw jsonerror("out of memory for a chunk of " + std::to_string(bytes.size()) + " bytes");
    }
    if (!bytes.empty()) {
        std::memcpy(c.data, bytes.data(), bytes.size());
    }
}

// The reads must follow the stored order, since each text's length decides where the next field
// starts. A null result tells chunktojson to keep the chunk as raw bytes. Bytes after the last
// field are not looked at here; the comparison in chunktojson catches those that would be lost.
json headerjson(vekutil::chunk const& c) {
    cursor in{c.data, c.size};
    json out = json::object();
    out["name"] = textvalue(in.text());
    out["desc"] = textvalue(in.text());
    out["bestpct"] = floatvalue(in.f32());
    out["allow"] = textvalue(in.text());
    out["extra"] = textvalue(in.text());
    out["transition"] = in.u8() != 0;
    return in.ok ? out : json(nullptr);
}

void buildheader(jsonfields& f, vekutil::chunk& c) {
    sink out;
    out.text(f.gettext("name", ""));
    out.text(f.gettext("desc", ""));
    out.f32(f.getfloat("bestpct", 0.0f));
    out.text(f.gettext("allow", ""));
    out.text(f.gettext("extra", ""));
    // The byte is rebuilt as 0 or 1 only. A stored 2 reads as true and comes back as 1, so such a
    // header fails the comparison and is kept raw.
    out.u8(f.getbool("transition", true) ? 1 : 0);
    // The header is sized one byte more per text than it stores; those bytes carry nothing.
    out.zeros(4);
    f.finish();
    fill(c, headerid, out.bytes);
}

std::uint8_t pixelbytesof(std::uint8_t type, std::uint8_t fallback) {
    switch (type) {
    case 1:
    case 2:
        return 3;
    case 16:
    case 18:
    case 20:
    case 24:
    case 64:
        return 4;
    case 32:
        return 1;
    default:
        return fallback;
    }
}

// The bytes of one buffer row, for laying the pixels out a row to a line.
std::size_t rowbytesof(std::uint8_t pixelbytes, std::uint8_t rowalign, std::uint32_t bufwidth) {
    if (rowalign == 0 || pixelbytes == 0 || bufwidth == 0) {
        return rawperline;
    }
    std::size_t const bytes = std::size_t(pixelbytes) * bufwidth;
    // Rounds up to a multiple of rowalign: 5 pixels of 3 bytes are 15, and with an alignment of 4
    // the row takes (15 + 3) / 4 * 4 = 16.
    return (bytes + rowalign - 1) / rowalign * rowalign;
}

json imagejson(vekutil::chunk const& c) {
    // The fixed part is 4 single bytes, 6 sizes, 4 aux words and 4 aux floats: 4 + 24 + 16 + 16 =
    // 60. With that much present no read below can fail, so ok needs no test.
    if (c.size < 60) {
        return nullptr;
    }
    cursor in{c.data, c.size};
    json out = json::object();
    std::uint8_t const type = in.u8();
    out["type"] = type;
    out["roworder"] = in.u8();
    std::uint8_t const pixelbytes = in.u8();
    out["pixelbytes"] = pixelbytes;
    std::uint8_t const rowalign = in.u8();
    out["rowalign"] = rowalign;
    char const* const sizes[] = {"width", "height", "bufwidth", "bufheight", "yoffset", "xoffset"};
    std::uint32_t bufwidth = 0;
    for (char const* key : sizes) {
        std::uint32_t const v = in.u32();
        out[key] = v;
        if (std::strcmp(key, "bufwidth") == 0) {
            bufwidth = v;
        }
    }
    json aux = json::array();
    for (int i = 0; i < 4; ++i) {
        aux.push_back(in.u32());
    }
    out["aux"] = aux;
    json auxfloat = json::array();
    for (int i = 0; i < 4; ++i) {
        auxfloat.push_back(floatvalue(in.f32()));
    }
    out["auxfloat"] = auxfloat;
    // The row size serves only to choose where the hex lines break.
    out["pixels"] = hexlines(c.data + 60, c.size - 60, rowbytesof(pixelbytes, rowalign, bufwidth));
    return out;
}

void buildimage(jsonfields& f, vekutil::chunk& c) {
    sink out;
    auto byte = [&](char const* key, std::uint8_t fallback) {
        // A field left out takes the fallback; one that is given must fit a byte.
        return f.has(key) ? std::uint8_t(integerat(f.need(key), f.pathof(key), 0, 255)) : fallback;
    };
    // type is read ahead of the others because the default for pixelbytes depends on it: type 18
    // gives 4.
    std::uint8_t const type = byte("type", 0);
    out.u8(type);
    out.u8(byte("roworder", 0));
    out.u8(byte("pixelbytes", pixelbytesof(type, 0)));
    out.u8(byte("rowalign", 0));
    char const* const sizes[] = {"width", "height", "bufwidth", "bufheight", "yoffset", "xoffset"};
    for (char const* key : sizes) {
        out.u32(f.getu32(key, 0));
    }
    // Writes four words under one key. Left out, they are 1.0 for floats and 0 for integers;
    // given, there must be exactly four, or the fields after them would shift.
    auto words = [&](char const* key, bool floats) {
        if (!f.has(key)) {
            for (int i = 0; i < 4; ++i) {
                floats ? out.f32(1.0f) : out.u32(0);
            }
            return;
        }
        json const& v = f.need(key);
        std::string const path = f.pathof(key);
        if (!v.is_array() || v.size() != 4) {
            fail(path, "expected an array of 4 numbers");
        }
        for (std::size_t i = 0; i < 4; ++i) {
            std::string const at = path + "[" + std::to_string(i) + "]";
            floats ? out.f32(floatat(v[i], at))
                   : out.u32(std::uint32_t(integerat(v[i], at, 0, 0xFFFFFFFFll)));
        }
    };
    words("aux", false);
    words("auxfloat", true);
    if (f.has("pixels")) {
        std::vector<unsigned char> const pixels = f.getbytes("pixels");
        out.bytes.insert(out.bytes.end(), pixels.begin(), pixels.end());
    }
    f.finish();
    fill(c, imageid, out.bytes);
}

json plugjson(vekutil::chunk const& c) {
    cursor in{c.data, c.size};
    json out = json::object();
    out["plugid"] = textvalue(in.text());
    return in.ok ? out : json(nullptr);
}

void buildplug(jsonfields& f, vekutil::chunk& c) {
    sink out;
    out.text(f.gettext("plugid", ""));
    // One zero byte follows the text. plugjson does not read it, so a stored chunk without it, or
    // with something else there, fails the comparison and stays raw.
    out.zeros(1);
    f.finish();
    fill(c, plugid, out.bytes);
}

json scriptjson(vekutil::chunk const& c) {
    std::string const script(reinterpret_cast<char const*>(c.data), c.size);
    json lines = json::array();
    std::size_t start = 0;
    // Splits at line feeds and keeps empty pieces, so that joining gives the same bytes: "a\nb\n"
    // becomes "a", "b" and "", and an empty script is one empty line. For the last piece end is
    // npos, and substr cuts the oversized count to what is left.
    for (;;) {
        std::size_t const end = script.find('\n', start);
        lines.push_back(textvalue(script.substr(start, end - start)));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    json out = json::object();
    out["script"] = lines;
    return out;
}

void buildscript(jsonfields& f, vekutil::chunk& c) {
    json const& lines = f.need("script");
    std::string const path = f.pathof("script");
    // An empty array is refused because scriptjson gives at least one line; an empty script is
    // written as an array with one empty string.
    if (!lines.is_array() || lines.empty()) {
        fail(path, "expected an array of lines");
    }
    std::string script;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string bytes;
        if (!lines[i].is_string() || !totext(lines[i].get<std::string>(), bytes)) {
            fail(path + "[" + std::to_string(i) + "]", "expected a line of Windows-1252 text");
        }
        // The line feed goes between lines, not after the last, which makes this the inverse of
        // the split in scriptjson.
        script += (i == 0 ? "" : "\n") + bytes;
    }
    f.finish();
    fill(c, scriptid, std::vector<unsigned char>(script.begin(), script.end()));
}

// Lets vek::object parse the chunk and lists what it then holds. Nothing here tests whether the
// parse took in every byte; the comparison in chunktojson does.
json meshjson(vekutil::chunk& c) {
    vek::object o;
    o.readfilechunk(c);
    unsigned long const n = o.getpointcount();
    json points = json::array();
    json uvs = json::array();
    json colors = json::array();
    json shares = json::array();
    for (unsigned long i = 0; i < n; ++i) {
        vek::point3d p;
        o.getpoint(i, p);
        points.push_back(json::array({floatvalue(p.x), floatvalue(p.y), floatvalue(p.z)}));
        vek::point2d uv;
        o.getpointtexture(i, uv);
        uvs.push_back(json::array({floatvalue(uv.x), floatvalue(uv.y)}));
        vek::color k;
        o.getpointcolor(i, k);
        colors.push_back(json::array(
            {floatvalue(k.red), floatvalue(k.green), floatvalue(k.blue), floatvalue(k.alpha)}));
        shares.push_back(o.getpointshare(i));
    }
    json triangles = json::array();
    for (unsigned long t = 0; t < o.getpolycount(); ++t) {
        triangles.push_back(json::array({o.getpolysurfacefront(t), o.getpolysurfaceback(t)}));
    }
    json morphsets = json::array();
    // Without points a morph set has nothing to list, so the loop is skipped and the count is kept
    // under "morphcount" instead.
    for (unsigned long s = 0; n != 0 && s < o.getmorphcount(); ++s) {
        json set = json::array();
        for (unsigned long i = 0; i < n; ++i) {
            vek::point3d p;
            o.getmorphpoint(s, i, p);
            set.push_back(json::array({floatvalue(p.x), floatvalue(p.y), floatvalue(p.z)}));
        }
        morphsets.push_back(set);
    }
    json out = json::object();
    out["points"] = points;
    out["uvs"] = uvs;
    out["colors"] = colors;
    out["shares"] = shares;
    out["triangles"] = triangles;
    if (n == 0 && o.getmorphcount() != 0) {
        out["morphcount"] = o.getmorphcount();
    }
    out["morphsets"] = morphsets;
    out["surfacecount"] = o.getsurfacecount();
    out["original"] = o.getoriginal();
    return out;
}

// An array of count records of width floats each, or none when the field is left out.
std::vector<std::vector<float>> records(jsonfields& f, char const* key, std::size_t count,
                                        std::size_t width) {
    // An empty result stands for a field left out. With a count of 0 a given field is empty as
    // well, which does no harm because callers then have no points to loop over.
    std::vector<std::vector<float>> out;
    if (!f.has(key)) {
        return out;
    }
    json const& v = f.need(key);
    std::string const path = f.pathof(key);
    if (!v.is_array() || v.size() != count) {
        fail(path, "expected an array of " + std::to_string(count) + " entries, one per point");
    }
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(floatsat(v[i], path + "[" + std::to_string(i) + "]", width));
    }
    return out;
}

void buildmesh(jsonfields& f, vekutil::chunk& c) {
    vek::object o;
    json const& points = f.need("points");
    if (!points.is_array()) {
        fail(f.pathof("points"), "expected an array of points");
    }
    std::size_t const n = points.size();
    // The length check is trivially met here, as n comes from the same array; the call is for
    // checking that each point has three numbers.
    std::vector<std::vector<float>> const positions = records(f, "points", n, 3);
    std::vector<std::vector<float>> const uvs = records(f, "uvs", n, 2);
    std::vector<std::vector<float>> const colors = records(f, "colors", n, 4);
    // The points have to be created before any are set. The point arrays have been checked by now,
    // so the loop below can index their entries freely.
    o.createpoints(n);
    for (std::size_t i = 0; i < n; ++i) {
        o.setpoint(i, {positions[i][0], positions[i][1], positions[i][2]});
        if (!uvs.empty()) {
            o.setpointtexture(i, {uvs[i][0], uvs[i][1]});
        }
        if (!colors.empty()) {
            o.setpointcolor(i, {colors[i][0], colors[i][1], colors[i][2], colors[i][3]});
        }
    }
    if (f.has("shares")) {
        json const& shares = f.need("shares");
        if (!shares.is_array() || shares.size() != n) {
            fail(f.pathof("shares"), "expected an array of " + std::to_string(n) + " indexes");
        }
        for (std::size_t i = 0; i < n; ++i) {
            o.setpointshare(i, std::uint32_t(integerat(
                                   shares[i], f.pathof("shares") + "[" + std::to_string(i) + "]", 0,
                                   0xFFFFFFFFll)));
        }
    }
    if (f.has("triangles")) {
        json const& triangles = f.need("triangles");
        std::string const path = f.pathof("triangles");
        // Three points in a row make a triangle and a remainder makes none, so 7 points need 2
        // entries.
        if (!triangles.is_array() || triangles.size() != n / 3) {
            fail(path, "expected an array of " + std::to_string(n / 3) +
                           " [front, back] surface indexes, one per three points");
        }
        for (std::size_t t = 0; t < triangles.size(); ++t) {
            std::string const at = path + "[" + std::to_string(t) + "]";
            if (!triangles[t].is_array() || triangles[t].size() != 2) {
                fail(at, "expected [front, back]");
            }
            o.setpolysurfacefront(t, std::uint16_t(integerat(triangles[t][0], at, 0, 0xFFFF)));
            o.setpolysurfaceback(t, std::uint16_t(integerat(triangles[t][1], at, 0, 0xFFFF)));
        }
    }
    // A named empty array stands in for a field left out, so the reference below stays valid to
    // the end of the function.
    json const none = json::array();
    json const& morphsets = f.has("morphsets") ? f.need("morphsets") : none;
    if (!morphsets.is_array()) {
        fail(f.pathof("morphsets"), "expected an array of morph sets");
    }
    // The count defaults to the number of sets listed. With points it must equal that number;
    // without points no sets may be listed, and the count alone restores what meshjson saved.
    std::uint32_t const morphcount = f.getu32("morphcount", std::uint32_t(morphsets.size()));
    if (n != 0 && morphcount != morphsets.size()) {
        fail(f.pathof("morphcount"), "differs from the number of morph sets");
    }
    if (n == 0 && !morphsets.empty()) {
        fail(f.pathof("morphsets"), "a mesh without points has no morph sets");
    }
    // The sets are created after the points and before the loop fills them.
    o.createmorphsets(morphcount);
    for (std::size_t s = 0; s < morphsets.size(); ++s) {
        std::string const at = f.pathof("morphsets") + "[" + std::to_string(s) + "]";
        if (!morphsets[s].is_array() || morphsets[s].size() != n) {
            fail(at, "expected " + std::to_string(n) + " points");
        }
        for (std::size_t i = 0; i < n; ++i) {
            std::vector<float> const p =
                floatsat(morphsets[s][i], at + "[" + std::to_string(i) + "]", 3);
            o.setmorphpoint(s, i, {p[0], p[1], p[2]});
        }
    }
    o.createsurfacelist(f.getu16("surfacecount", 0));
    o.setoriginal(f.getbool("original", false));
    f.finish();
    o.writefilechunk(c);
}

json fieldsof(vekutil::chunk& c) {
    // A chunk that claims a size but has no data cannot be parsed, and rawentry writes it with no
    // bytes.
    if (c.size != 0 && c.data == nullptr) {
        return nullptr;
    }
    // The cases here and in buildfields have to match: a chunk that can be read but not rebuilt
    // would end up raw.
    switch (c.id) {
    case headerid:
        return headerjson(c);
    case imageid:
        return imagejson(c);
    case plugid:
        return plugjson(c);
    case scriptid:
        return scriptjson(c);
    case meshid:
        return meshjson(c);
    default:
        return iselementchunk(c.id) ? elementtojson(c) : json(nullptr);
    }
}

void buildfields(std::uint32_t id, jsonfields& f, vekutil::chunk& c) {
    switch (id) {
    case headerid:
        return buildheader(f, c);
    case imageid:
        return buildimage(f, c);
    case plugid:
        return buildplug(f, c);
    case scriptid:
        return buildscript(f, c);
    case meshid:
        return buildmesh(f, c);
    default:
        // An unknown chunk can still be written, but only through "data", which jsontochunk
        // handles before it gets here.
        if (!iselementchunk(id)) {
            fail(f.path(), "the fields of a \"" + idtext(id) +
                               "\" chunk are not known; give its bytes as \"data\"");
        }
        jsontoelement(id, f, c);
    }
}

bool samebytes(vekutil::chunk const& a, vekutil::chunk const& b) {
    return a.id == b.id && a.size == b.size &&
           (a.size == 0 || std::memcmp(a.data, b.data, a.size) == 0);
}

json rawentry(vekutil::chunk const& c) {
    json entry = json::object();
    entry["chunk"] = idtext(c.id);
    entry["data"] = hexlines(c.data, c.data == nullptr ? 0 : c.size, rawperline);
    return entry;
}

} // namespace

// Prefers readable fields but proves them first: the entry is turned back into a chunk and
// compared with the source byte for byte. If the fields are unknown, cannot be rebuilt or give
// other bytes, the entry holds the raw data instead. A reader that misses something therefore
// costs readability, not content.
json chunktojson(vekutil::chunk& c) {
    json const fields = fieldsof(c);
    if (fields.is_null()) {
        return rawentry(c);
    }
    json entry = json::object();
    entry["chunk"] = idtext(c.id);
    for (auto const& item : fields.items()) {
        entry[item.key()] = item.value();
    }
    vekutil::chunk again;
    try {
        // The path is empty because an error raised here is dropped and never shown to a user.
        jsontochunk(entry, "", again);
    } catch (jsonerror const&) {
        return rawentry(c);
    }
    return samebytes(c, again) ? entry : rawentry(c);
}

void jsontochunk(json const& entry, std::string const& path, vekutil::chunk& c) {
    jsonfields f(entry, path);
    json const& idvalue = f.need("chunk");
    std::uint32_t id = 0;
    if (!idvalue.is_string() || !toid(idvalue.get<std::string>(), id)) {
        fail(f.pathof("chunk"), "expected four characters or 0x and eight hex digits");
    }
    // Raw bytes take precedence and work for any id, including the ones with known fields; this is
    // how entries from rawentry are read back.
    if (f.has("data")) {
        std::vector<unsigned char> const bytes = f.getbytes("data");
        f.finish();
        fill(c, id, bytes);
        return;
    }
    buildfields(id, f, c);
}

} // namespace vektool
