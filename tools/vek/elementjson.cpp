// The element chunks of effects and mesh files as JSON entries: every stored field by name.
#include "tools/vek/elementjson.h"

#include <string>
#include <type_traits>

#include "tools/vek/effectjson.h"
#include "vek/scene/camera.h"
#include "vek/scene/envelope.h"
#include "vek/scene/envkey.h"
#include "vek/scene/light.h"
#include "vek/scene/media.h"
#include "vek/scene/object.h"
#include "vek/scene/options.h"
#include "vek/scene/surface.h"
#include "vek/util/littleendian.h"
#include "vek/util/text.h"

namespace vektool {

namespace {

using vekutil::chunkid;

// Turns element chunks into JSON entries and back, with a single list of fields per class serving
// both directions. Going out, elementtojson picks the class by chunk id, and describe reads the
// chunk and runs visithead and visit with a towriter. Coming in, jsontoelement does the same
// through build with a toreader, then writes the chunk. The overloads of jsonof and readof choose
// the JSON form from the C++ type of a field. Lists, such as envelope keys and an object's
// surfaces, do not fit that scheme and are handled by the extra callbacks.
constexpr std::uint32_t optionsid = chunkid("OPT2");
constexpr std::uint32_t envelopeid = chunkid("ENV1");
constexpr std::uint32_t mediaid = chunkid("MED1");
constexpr std::uint32_t surfaceid = chunkid("SRF1");
constexpr std::uint32_t cameraid = chunkid("CAM2");
constexpr std::uint32_t lightid = chunkid("LIT2");
constexpr std::uint32_t objectid = chunkid("OBJ1");

// The index is the stored type number: 0 is spline, 1 linear, 2 step. keysjson and keytype both
// hard-code the count of 3, so a new name means changing them too.
char const* const keytypes[] = {"spline", "linear", "step"};

// A text as the bytes it holds.
std::string bytesof(vekutil::text const& t) {
    // Built from the length and not up to the first zero byte, so zero bytes inside the text
    // survive.
    return std::string(t.cstring(), t.length());
}

// The reverse of bytesof. The characters are set one by one, so a zero byte does not cut the text
// short. The room asked for is one more than the length: "abc" gives initsize(4) and setlength(3).
vekutil::text textof(std::string const& bytes) {
    vekutil::text t;
    t.initsize(bytes.size() + 1);
    t.setlength(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        t.setchar(i, bytes[i]);
    }
    return t;
}

// A file name as the library keeps it: a native absolute path ("/home/me/logo.png") in the
// standard path form, anything else as it is written.
vekutil::text filenameof(std::string const& bytes) {
    if (!bytes.empty() && bytes[0] == '/') {
        std::string const standard = standardpath(bytes);
        // An empty result means that the path has no standard form; the name is then kept as
        // written and not lost.
        if (!standard.empty()) {
            return textof(standard);
        }
    }
    return textof(bytes);
}

json point3dvalue(vek::point3d const& p) {
    return json::array({floatvalue(p.x), floatvalue(p.y), floatvalue(p.z)});
}

// The members of the array have no names, so the order red, green, blue, alpha is part of the
// format.
json colorvalue(vek::color const& c) {
    return json::array(
        {floatvalue(c.red), floatvalue(c.green), floatvalue(c.blue), floatvalue(c.alpha)});
}

json keyposvalue(vek::keypos const& k) {
    json j = json::object();
    j["position"] = point3dvalue(k.position);
    j["rotation"] = point3dvalue(k.rotation);
    j["scale"] = point3dvalue(k.scale);
    return j;
}

// The getter's return type picks the overload. A type without one of its own, such as int, does
// not compile, as the conversions to the arithmetic types are equally good; add an overload for it
// here and in readof.
json jsonof(float v) {
    return floatvalue(v);
}
json jsonof(bool v) {
    return v;
}
json jsonof(unsigned short v) {
    return v;
}
json jsonof(unsigned long v) {
    return v;
}
json jsonof(long v) {
    return v;
}
json jsonof(std::string const& v) {
    return textvalue(v);
}
json jsonof(vek::point3d const& v) {
    return point3dvalue(v);
}
json jsonof(vek::color const& v) {
    return colorvalue(v);
}
json jsonof(vek::keypos const& v) {
    return keyposvalue(v);
}

// Here the type of the fallback picks the overload, and with it the kind of JSON value that is
// accepted for the key.
float readof(jsonfields& f, char const* key, float fallback) {
    return f.getfloat(key, fallback);
}
bool readof(jsonfields& f, char const* key, bool fallback) {
    return f.getbool(key, fallback);
}
unsigned short readof(jsonfields& f, char const* key, unsigned short fallback) {
    return f.getu16(key, fallback);
}
// unsigned long has 64 bits on some platforms, but the field is read as 32 bits, so the fallback
// is narrowed to match. The overload for long does the same.
unsigned long readof(jsonfields& f, char const* key, unsigned long fallback) {
    return f.getu32(key, std::uint32_t(fallback));
}
long readof(jsonfields& f, char const* key, long fallback) {
    return f.geti32(key, std::int32_t(fallback));
}
std::string readof(jsonfields& f, char const* key, std::string const& fallback) {
    return f.gettext(key, fallback);
}
vek::point3d readof(jsonfields& f, char const* key, vek::point3d const& fallback) {
    return f.getpoint3d(key, fallback);
}
vek::color readof(jsonfields& f, char const* key, vek::color const& fallback) {
    return f.getcolor(key, fallback);
}
vek::keypos readof(jsonfields& f, char const* key, vek::keypos const& fallback) {
    return f.getkeypos(key, fallback);
}

// Describes a field to JSON: the getter's value goes into the entry.
struct towriter {
    json& out;
    // The setter is taken and ignored, so that one visit call fits both this and toreader.
    template <class Get, class Set> void operator()(char const* key, Get get, Set) {
        out[key] = jsonof(get());
    }
};

// Describes a field from JSON: the entry's value (the getter's when left out) goes to the setter.
struct toreader {
    jsonfields& in;
    // The getter's type, stripped of const and reference, selects readof. Its value is the
    // fallback, so a key that is left out sets the field to what it already held; in build that is
    // the value the element's constructor gave it.
    template <class Get, class Set> void operator()(char const* key, Get get, Set set) {
        set(readof(in, key, std::decay_t<decltype(get())>(get())));
    }
};

// Covers the fields that all element classes share, through the base class. The text name passes
// through bytesof and textof because jsonof and readof work on std::string and have no overload
// for the library's text.
template <class Visit> void visithead(Visit& v, vek::element& e) {
    v(
        "name", [&] { return e.getname(); }, [&](unsigned short x) { e.setname(x); });
    v(
        "start", [&] { return e.getstart(); }, [&](float x) { e.setstart(x); });
    v(
        "end", [&] { return e.getend(); }, [&](float x) { e.setend(x); });
    v(
        "modify", [&] { return e.getmodify(); }, [&](unsigned short x) { e.setmodify(x); });
    v(
        "parent", [&] { return e.getparent(); }, [&](unsigned short x) { e.setparent(x); });
    v(
        "textname", [&] { return bytesof(e.gettextname()); },
        [&](std::string const& x) { e.settextname(textof(x)); });
}

// Expands to one call of the visitor, which must be a variable named v in the calling scope. It
// suits getters that return their value; those that fill an argument need a written-out lambda, as
// in the surface fields.
#define VEK_FIELD(key, obj, getter, setter)                                                        \
    v(                                                                                             \
        key, [&] { return (obj).getter(); }, [&](auto const& x) { (obj).setter(x); })

// One line here carries a field in both directions, provided that jsonof and readof have overloads
// for its type.
template <class Visit> void visit(Visit& v, vek::options& o) {
    VEK_FIELD("reverse", o, getreverse, setreverse);
    VEK_FIELD("rendertype", o, getrendertype, setrendertype);
    VEK_FIELD("bestrender", o, getbestrender, setbestrender);
    VEK_FIELD("pixelblending", o, getpixelblending, setpixelblending);
    VEK_FIELD("antialias", o, getantialias, setantialias);
    VEK_FIELD("lighting", o, getlighting, setlighting);
    VEK_FIELD("lightdirection", o, getlightdirection, setlightdirection);
    VEK_FIELD("shine", o, getshine, setshine);
    VEK_FIELD("shinebrightness", o, getshinebrightness, setshinebrightness);
    VEK_FIELD("shinespot", o, getshinespot, setshinespot);
    VEK_FIELD("shadowtype", o, getshadowtype, setshadowtype);
    VEK_FIELD("shadowopacity", o, getshadowopacity, setshadowopacity);
    VEK_FIELD("shadowdistance", o, getshadowdistance, setshadowdistance);
    VEK_FIELD("shadowsoftness", o, getshadowsoftness, setshadowsoftness);
    VEK_FIELD("blurcount", o, getblurcount, setblurcount);
    VEK_FIELD("blurdistance", o, getblurdistance, setblurdistance);
    VEK_FIELD("flightrotation", o, getflightrotation, setflightrotation);
    VEK_FIELD("objectrotation", o, getobjectrotation, setobjectrotation);
    VEK_FIELD("shadows", o, getshadows, setshadows);
    VEK_FIELD("motionblur", o, getmotionblur, setmotionblur);
    VEK_FIELD("trails", o, gettrails, settrails);
    VEK_FIELD("trailcount", o, gettrailcount, settrailcount);
    VEK_FIELD("holdstart", o, getholdstart, setholdstart);
    VEK_FIELD("holdend", o, getholdend, setholdend);
}

// The file name is not symmetric: it is written to JSON as stored, but read through filenameof. A
// native path in a source can therefore come back in standard path form after a round trip.
template <class Visit> void visit(Visit& v, vek::media& m) {
    v(
        "filename", [&] { return bytesof(m.getfilename()); },
        [&](std::string const& x) { m.setfilename(filenameof(x)); });
    VEK_FIELD("interpret", m, getinterpret, setinterpret);
    VEK_FIELD("direction", m, getdirection, setdirection);
    VEK_FIELD("maintainoriginal", m, getmaintainoriginal, setmaintainoriginal);
    VEK_FIELD("endbehavior", m, getendbehavior, setendbehavior);
    VEK_FIELD("playrate", m, getplayrate, setplayrate);
    VEK_FIELD("cropleft", m, getcropleft, setcropleft);
    VEK_FIELD("croptop", m, getcroptop, setcroptop);
    VEK_FIELD("cropright", m, getcropright, setcropright);
    VEK_FIELD("cropbottom", m, getcropbottom, setcropbottom);
    VEK_FIELD("markin", m, getmarkin, setmarkin);
    VEK_FIELD("markout", m, getmarkout, setmarkout);
}

template <class Visit> void visit(Visit& v, vek::surface& s) {
    v(
        "color",
        [&] {
            // getcolor fills an argument, so the lambda returns a local copy by value. That also
            // gives toreader a vek::color as the getter's type, which selects getcolor on the JSON
            // side.
            vek::color c;
            s.getcolor(c);
            return c;
        },
        [&](vek::color const& c) { s.setcolor(c); });
    v(
        "specular",
        [&] {
            vek::color c;
            s.getspecular(c);
            return c;
        },
        [&](vek::color const& c) { s.setspecular(c); });
    VEK_FIELD("shine", s, getshine, setshine);
    v(
        "luminosity",
        [&] {
            vek::color c;
            s.getluminosity(c);
            return c;
        },
        [&](vek::color const& c) { s.setluminosity(c); });
    VEK_FIELD("smooth", s, getsmooth, setsmooth);
    VEK_FIELD("doublesided", s, getdoublesided, setdoublesided);
    VEK_FIELD("pointcolors", s, getpointcolors, setpointcolors);
    VEK_FIELD("projtype", s, getprojtype, setprojtype);
    VEK_FIELD("projaxis", s, getprojaxis, setprojaxis);
    v(
        "projsize",
        [&] {
            vek::point3d p;
            s.getprojsize(p);
            return p;
        },
        [&](vek::point3d const& p) { s.setprojsize(p); });
    v(
        "projcenter",
        [&] {
            vek::point3d p;
            s.getprojcenter(p);
            return p;
        },
        [&](vek::point3d const& p) { s.setprojcenter(p); });
    VEK_FIELD("repeatwidth", s, getrepeatwidth, setrepeatwidth);
    VEK_FIELD("repeatheight", s, getrepeatheight, setrepeatheight);
    VEK_FIELD("medianame", s, getmedianame, setmedianame);
    v(
        "keypos",
        [&] {
            vek::keypos k;
            s.getkeypos(k);
            return k;
        },
        [&](vek::keypos const& k) { s.setkeypos(k); });
}

template <class Visit> void visit(Visit& v, vek::camera& c) {
    VEK_FIELD("type", c, gettype, settype);
    v(
        "keypos",
        [&] {
            // The whole placement travels as one value; in JSON it becomes a nested object with
            // position, rotation and scale, each an array of three numbers.
            vek::keypos k;
            c.getkeypos(k);
            return k;
        },
        [&](vek::keypos const& k) { c.setkeypos(k); });
    VEK_FIELD("fovy", c, getfovy, setfovy);
    VEK_FIELD("near", c, getnear, setnear);
    VEK_FIELD("far", c, getfar, setfar);
    v(
        "ambient",
        [&] {
            vek::color a;
            c.getambient(a);
            return a;
        },
        [&](vek::color const& a) { c.setambient(a); });
    VEK_FIELD("standard", c, getstandard, setstandard);
}

// These keys share one flat JSON object with those of visithead, so a key must not repeat one used
// there: towriter would overwrite the first value with the second.
template <class Visit> void visit(Visit& v, vek::light& l) {
    VEK_FIELD("lighttype", l, getlighttype, setlighttype);
    VEK_FIELD("attenuation", l, getattenuation, setattenuation);
    v(
        "color",
        [&] {
            vek::color c;
            l.getcolor(c);
            return c;
        },
        [&](vek::color const& c) { l.setcolor(c); });
    v(
        "keypos",
        [&] {
            vek::keypos k;
            l.getkeypos(k);
            return k;
        },
        [&](vek::keypos const& k) { l.setkeypos(k); });
    VEK_FIELD("spotcut", l, getspotcut, setspotcut);
    VEK_FIELD("spotexp", l, getspotexp, setspotexp);
    VEK_FIELD("constant_coeff", l, getconstant_coeff, setconstant_coeff);
    VEK_FIELD("linear_coeff", l, getlinear_coeff, setlinear_coeff);
    VEK_FIELD("quadratic_coeff", l, getquadratic_coeff, setquadratic_coeff);
    v(
        "specular",
        [&] {
            vek::color c;
            l.getspecular(c);
            return c;
        },
        [&](vek::color const& c) { l.setspecular(c); });
}

// Only filename goes through filenameof. A mastername that starts with a slash is kept as written,
// since it passes through textof alone. The surface list is left to surfaceidsjson and
// readsurfaceids.
template <class Visit> void visit(Visit& v, vek::object& o) {
    v(
        "filename", [&] { return bytesof(o.getfilename()); },
        [&](std::string const& x) { o.setfilename(filenameof(x)); });
    v(
        "mastername", [&] { return bytesof(o.getmastername()); },
        [&](std::string const& x) { o.setmastername(textof(x)); });
    v(
        "keypos",
        [&] {
            vek::keypos k;
            o.getkeypos(k);
            return k;
        },
        [&](vek::keypos const& k) { o.setkeypos(k); });
    VEK_FIELD("morph", o, getmorph, setmorph);
    VEK_FIELD("shadowself", o, getshadowself, setshadowself);
    VEK_FIELD("shadowcast", o, getshadowcast, setshadowcast);
    VEK_FIELD("shadowreceive", o, getshadowreceive, setshadowreceive);
    VEK_FIELD("morphsurfaces", o, getmorphsurfaces, setmorphsurfaces);
    VEK_FIELD("dissolve", o, getdissolve, setdissolve);
    VEK_FIELD("transition", o, gettransition, settransition);
    v(
        "pivot",
        [&] {
            vek::point3d p;
            o.getpivot(p);
            return p;
        },
        [&](vek::point3d const& p) { o.setpivot(p); });
}

#undef VEK_FIELD

json keysjson(vek::envelope const& e) {
    json keys = json::array();
    for (unsigned long i = 0; i < e.getkeycount(); ++i) {
        vek::envkey k;
        e.getkey(i, k);
        json j = json::object();
        j["time"] = floatvalue(k.gettime());
        unsigned short const type = k.gettype();
        // Types with a name are written by name and others as plain numbers, so nothing is lost: 1
        // becomes "linear", while 7 stays 7 and is read back by the number branch of keytype.
        j["type"] = type < 3 ? json(keytypes[type]) : json(type);
        // The point is a mere carrier for three spline settings: x is tension, y continuity and z
        // bias. readkeys uses the same mapping, so the two must change together.
        vek::point3d s;
        k.getspline(s);
        j["tension"] = floatvalue(s.x);
        j["continuity"] = floatvalue(s.y);
        j["bias"] = floatvalue(s.z);
        json values = json::array();
        for (unsigned short n = 0; n < k.getvaluecount(); ++n) {
            values.push_back(floatvalue(k.getvalue(n)));
        }
        j["values"] = values;
        keys.push_back(j);
    }
    return keys;
}

// Accepts both forms that keysjson writes. A missing type means 0, spline; a string must match a
// name in keytypes exactly, or the entry is refused.
unsigned short keytype(jsonfields& f) {
    if (!f.has("type")) {
        return 0;
    }
    json const& t = f.need("type");
    if (t.is_string()) {
        for (unsigned short i = 0; i < 3; ++i) {
            if (t.get_ref<std::string const&>() == keytypes[i]) {
                return i;
            }
        }
        fail(f.pathof("type"), "expected \"spline\", \"linear\", \"step\" or a number");
    }
    return f.getu16("type", 0);
}

void readkeys(jsonfields& f, vek::envelope& e) {
    // Without the key the envelope stays as its constructor left it; an empty array instead calls
    // createkeys(0).
    if (!f.has("keys")) {
        return;
    }
    json const& keys = f.need("keys");
    std::string const path = f.pathof("keys");
    if (!keys.is_array()) {
        // The lines below take keys to be an array, so this relies on fail not returning.
        fail(path, "expected an array of keys");
    }
    // Keys stand in their stored order, exactly as given: no sorting or merging.
    e.createkeys(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // The index goes into the path so that a message can point to the faulty key: the second
        // one ends in "[1]". Single values get their own index in the same way.
        jsonfields kf(keys[i], path + "[" + std::to_string(i) + "]");
        json const& values = kf.need("values");
        // Tested before the envkey is built, because its constructor takes the count. The limit
        // also keeps the casts to unsigned short exact. An empty array passes and gives a key
        // without values.
        if (!values.is_array() || values.size() > 9) {
            fail(kf.pathof("values"), "expected an array of at most 9 numbers");
        }
        vek::envkey k(static_cast<unsigned short>(values.size()));
        for (std::size_t n = 0; n < values.size(); ++n) {
            k.setvalue(static_cast<unsigned short>(n),
                       floatat(values[n], kf.pathof("values") + "[" + std::to_string(n) + "]"));
        }
        // Time and the three spline settings are optional and default to 0; only values must be
        // present.
        k.settime(kf.getfloat("time", 0.0f));
        k.settype(keytype(kf));
        vek::point3d s;
        s.x = kf.getfloat("tension", 0.0f);
        s.y = kf.getfloat("continuity", 0.0f);
        s.z = kf.getfloat("bias", 0.0f);
        k.setspline(s);
        // Each key has a jsonfields of its own, so it needs its own finish; the call in build is
        // for the element's entry.
        kf.finish();
        e.setkey(i, k);
    }
}

// The position in the array is the surface's index in the object, and readsurfaceids stores the
// ids back at the same positions.
json surfaceidsjson(vek::object const& o) {
    json ids = json::array();
    for (unsigned short i = 0; i < o.getsurfacecount(); ++i) {
        ids.push_back(o.getsurfaceid(i));
    }
    return ids;
}

void readsurfaceids(jsonfields& f, vek::object& o) {
    if (!f.has("surfaces")) {
        return;
    }
    json const& ids = f.need("surfaces");
    std::string const path = f.pathof("surfaces");
    // The count is cast to unsigned short below. Without this limit a list of 65536 ids would wrap
    // to 0 and create an empty list before the loop fills it.
    if (!ids.is_array() || ids.size() > 0xFFFF) {
        fail(path, "expected an array of surface names");
    }
    o.createsurfacelist(static_cast<unsigned short>(ids.size()));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // integerat gets the bounds 0 and 0xFFFF, so the cast of its result drops nothing.
        o.setsurfaceid(static_cast<unsigned short>(i),
                       static_cast<unsigned short>(
                           integerat(ids[i], path + "[" + std::to_string(i) + "]", 0, 0xFFFF)));
    }
}

// The head as stored at the start of every element payload; false when it does not fit.
bool readhead(vekutil::chunk const& c, vek::element& e) {
    // The fixed part of the head takes 18 bytes: name at 0, start at 2, end at 6, modify at 10,
    // parent at 12 and the text's length at 14. The text itself starts at 18.
    if (c.size < 18) {
        return false;
    }
    unsigned char const* p = c.data;
    std::uint32_t const n = vekutil::le::get32(p + 14);
    // Compared by subtraction, which cannot go below zero after the first test; n + 18 could wrap
    // for a huge n. A payload of 30 bytes leaves room for a text of at most 12.
    if (n > c.size - 18) {
        return false;
    }
    // Setters run only after both size tests, so a false return leaves the element's head as it
    // was.
    e.setname(vekutil::le::get16(p));
    e.setstart(vekutil::le::getfloat(p + 2));
    e.setend(vekutil::le::getfloat(p + 6));
    e.setmodify(vekutil::le::get16(p + 10));
    e.setparent(vekutil::le::get16(p + 12));
    e.settextname(textof(std::string(reinterpret_cast<char const*>(p + 18), n)));
    return true;
}

// Reads the chunk into a new element of class T and describes it; the head comes from the
// payload itself, as some classes rename themselves when read.
template <class T, class Extra> json describe(vekutil::chunk& c, Extra extra) {
    T e;
    // This must come before readhead: in the other order a class that renames itself when read
    // would replace the stored name.
    e.read(c);
    // A payload whose head does not fit becomes a JSON null, not a partly filled entry.
    if (!readhead(c, e)) {
        return nullptr;
    }
    json out = json::object();
    towriter w{out};
    visithead(w, e);
    // There is no visit for envelopes, whose own fields come from extra. if constexpr drops the
    // call for that class; a plain if would not compile.
    if constexpr (!std::is_same_v<T, vek::envelope>) {
        visit(w, e);
    }
    extra(out, e);
    return out;
}

// Starts from a default element, so the fields that an entry leaves out keep the constructor's
// values. finish comes after extra, which still reads keys of its own, and the chunk is written
// last, so a fail on the way leaves it unwritten.
template <class T, class Extra> void build(jsonfields& f, vekutil::chunk& c, Extra extra) {
    T e;
    toreader r{f};
    visithead(r, e);
    if constexpr (!std::is_same_v<T, vek::envelope>) {
        visit(r, e);
    }
    extra(f, e);
    f.finish();
    e.write(c);
}

// For classes whose fields are all covered by visit. Both parameters are generic because describe
// passes a json first and build a jsonfields.
auto const noextra = [](auto&, auto&) {};

} // namespace

// The same ids are the cases of elementtojson and jsontoelement. A new element class has to be
// added in all three places, or a chunk accepted here ends as null in one and as an error in the
// other.
bool iselementchunk(std::uint32_t id) {
    return id == optionsid || id == envelopeid || id == mediaid || id == surfaceid ||
           id == cameraid || id == lightid || id == objectid;
}

// Null stands for two outcomes: an id that is no element chunk, and an element whose head does not
// fit its payload.
json elementtojson(vekutil::chunk& c) {
    switch (c.id) {
    case optionsid:
        return describe<vek::options>(c, noextra);
    case envelopeid:
        return describe<vek::envelope>(c, [](json& out, vek::envelope& e) {
            out["attribute"] = e.getattribute();
            out["keys"] = keysjson(e);
        });
    case mediaid:
        return describe<vek::media>(c, noextra);
    case surfaceid:
        return describe<vek::surface>(c, noextra);
    case cameraid:
        return describe<vek::camera>(c, noextra);
    case lightid:
        return describe<vek::light>(c, noextra);
    case objectid:
        return describe<vek::object>(
            c, [](json& out, vek::object& o) { out["surfaces"] = surfaceidsjson(o); });
    default:
        return nullptr;
    }
}

void jsontoelement(std::uint32_t id, jsonfields& fields, vekutil::chunk& c) {
    switch (id) {
    case optionsid:
        return build<vek::options>(fields, c, noextra);
    case envelopeid:
        return build<vek::envelope>(fields, c, [](jsonfields& f, vek::envelope& e) {
            // The envelope's present value is the fallback, so leaving out "attribute" keeps the
            // constructor's, as toreader does for ordinary fields.
            e.setattribute(f.getu16("attribute", e.getattribute()));
            readkeys(f, e);
        });
    case mediaid:
        return build<vek::media>(fields, c, noextra);
    case surfaceid:
        return build<vek::surface>(fields, c, noextra);
    case cameraid:
        return build<vek::camera>(fields, c, noextra);
    case lightid:
        return build<vek::light>(fields, c, noextra);
    case objectid:
        return build<vek::object>(fields, c,
                                  [](jsonfields& f, vek::object& o) { readsurfaceids(f, o); });
    default:
        // Unlike elementtojson, which answers an unknown id with null, this direction reports it
        // as an error at the entry's path.
        fail(fields.path(), "not an element chunk");
    }
}

} // namespace vektool
