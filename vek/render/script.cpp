// The builder of the real-time engine's script: the header, the light, and the walk over the
// effect's objects with their surfaces and pictures.
#include "vek/render/script.h"

#include <new>

#include "vek/render/scriptsegments.h"
#include "vek/render/scriptwriter.h"
#include "vek/scene/camera.h"
#include "vek/scene/effect.h"
#include "vek/scene/element.h"
#include "vek/scene/media.h"
#include "vek/scene/object.h"
#include "vek/scene/options.h"
#include "vek/scene/surface.h"
#include "vek/scene/types.h"
#include "vek/util/filesys.h"

namespace {

using vek::scriptwriter;

// The same number stands as a literal in the light's Load line in writelight, while the timed
// segments of the light direction use this constant. The two must change together, or the segments
// would address an element that was never loaded.
constexpr unsigned long lightnumber = 9001;
constexpr unsigned long rootnumber = 9999;
// Number of a further surface: object 8001, surface 1 gives 80010001, of which the low 16 bits,
// 56081, are kept.
constexpr unsigned long subobjectfactor = 10000;
constexpr float rootdepth = 4.0f;
// The script is given up when it holds more than this before an object.
constexpr unsigned long scriptlimit = 63000;
// The most characters a text composes.
constexpr unsigned long textroom = 65534;
// The field of view the engine is given: the float with the bits 0x422472CA.
constexpr float enginefov = 41.1121f;
constexpr float ambientshare = 8.0f;

constexpr char const* prodmacro = "{prodpath}";
constexpr char const* renderedpicture = "{prodpath}:images:icons:rendered.tga";
constexpr char const* placeholdermesh = "null.vko";

// The builder's flags: the script has its "AttachBmp(" line; the script grew too long.
thread_local bool bitmapattached = false;
// Set deep inside the object walk and read by buildscript once the walk is over. It lasts as long
// as the thread, so SC3D_BuildScript resets it for each script.
thread_local bool overflow = false;

// What one script is built from: the effect's options (or the defaults) and the path rule.
struct scriptcontext {
    scriptwriter& out;
    vek::options const& settings;
    vek::scriptsegments& segments;
    bool fullpath;
    vekutil::text const& macro;
    unsigned long before; // characters out held before the script
};

// The macro has to be put in before tosystem, which would otherwise resolve {prodpath} itself.
// With macro {M}, "{prodpath}:objects:a.vko" becomes "{M}\objects\a.vko"; with fullpath it becomes
// the real folder. The name is taken by value because replace edits it.
vekutil::text systempath(scriptcontext const& sc, vekutil::text name) {
    if (!sc.fullpath) {
        name.replace(vekutil::text(prodmacro), sc.macro);
    }
    return vekutil::filesys::tosystem(name);
}

void writefallback(scriptwriter& out) {
    out.line(";s3d");
    out.line("Load(Background,Plane,10)");
    // Goes to tosystem directly and not through systempath, so the fallback names the resolved
    // folder even when a macro was passed.
    out.put("AttachBmp(").putquoted(vekutil::filesys::tosystem(renderedpicture), false);
    out.put(",0s)").endline();
}

void writeheader(scriptcontext const& sc, vek::effect& e) {
    scriptwriter& out = sc.out;
    out.line(";s3d");
    // Reached for effects that can be previewed; the extra line marks those that the engine cannot
    // render as final output.
    if (!e.canrenderRT()) {
        out.line(";prv");
    }
    // The letters are appended in a fixed order: with everything against the defaults the line
    // reads "Quality(H,4,p,A,l)".
    out.put("Quality(H,4");
    if (!sc.settings.getbestrender()) {
        out.put(",p");
    }
    if (sc.settings.getantialias() != 0) {
        out.put(",A");
    }
    if (!sc.settings.getlighting()) {
        out.put(",l");
    }
    out.put(")").endline();
    // Takes the first camera of the list. A missing one gives null from the cast, and the scene
    // block is left out. Of the camera just the clip distances are used; the field of view is the
    // constant.
    if (auto* cam = dynamic_cast<vek::camera*>(e.getlistitem(vek::cameratype, 0))) {
        out.line("Load(3DSceneIF,3DSceneIF)");
        out.setline("fov", enginefov);
        out.setline("fclp", cam->getnear());
        out.setline("bclp", cam->getfar());
    }
}

void writelight(scriptcontext const& sc, vek::effect& e) {
    scriptwriter& out = sc.out;
    // The light starts at (0, -1) and is turned by the light direction: 30 degrees gives (-0.5,
    // -0.866025).
    float x = 0.0f;
    float y = -1.0f;
    vek::scriptsegments::rotate(sc.settings.getlightdirection(), x, y);
    double const shine = sc.settings.getshine() ? 1.0 : 0.0;
    out.line("Load(9001,Light.0)");
    out.setline("ox", x);
    out.setline("oy", y);
    out.setline("oz", 1.0);
    out.setline("sr", shine);
    out.setline("sg", shine);
    out.setline("sb", shine);
    // Asks the effect itself and not the settings, because those may be the local defaults, which
    // belong to no effect and have no envelopes to write.
    if (vek::options* opts = e.getoptions()) {
        sc.segments.writelightdirection(*opts, lightnumber);
    }
}

bool firstsurfacedoublesided(vek::object const& obj) {
    vek::surface const* first = obj.getsurfacecount() > 0 ? obj.getsurfaceptr(0) : nullptr;
    return first != nullptr && first->getdoublesided();
}

// The host track a media element of the host's video attaches, or null for a track number
// other than 1 or 2.
char const* hosttrackname(vek::media const& md, bool reverse) {
    vekutil::text const& name = md.getfilename();
    long const blank = name.findreverse(" ");
    long const track = blank < 0 ? 0 : name.right(name.length() - blank - 1).getlong();
    if (track != 1 && track != 2) {
        return nullptr;
    }
    bool const first = (track == 1) != reverse;
    return first ? "ral0" : "ral1";
}

// Exactly one of three sources applies: no media writes the surface's colour, a host track
// attaches the host's video, and anything else is a picture file. The colour lines are therefore
// missing as soon as there is a media element, even for a host track that yields no line.
void writepicture(scriptcontext const& sc, vek::surface& srf) {
    scriptwriter& out = sc.out;
    auto* md = dynamic_cast<vek::media*>(srf.getmediaptr());
    if (md == nullptr) {
        vek::color const& c = *srf.getcolor();
        out.setline("dr", c.red);
        out.setline("dg", c.green);
        out.setline("db", c.blue);
        // The ambient part is an eighth of the colour: a red of 0.5 gives 0.0625.
        out.setline("ar", c.red / ambientshare);
        out.setline("ag", c.green / ambientshare);
        out.setline("ab", c.blue / ambientshare);
        return;
    }
    if (md->gethosttrack() != 0) {
        if (char const* track = hosttrackname(*md, sc.settings.getreverse())) {
            out.put("Attach(").put(track).put(",0s)").endline();
        }
        return;
    }
    // One script holds one AttachBmp line; later file pictures refer back to it with <0>.
    if (bitmapattached) {
        out.line("Attach(<0>,0s,12b)");
        return;
    }
    out.put("AttachBmp(").putquoted(systempath(sc, md->getfilename()), false);
    out.put(md->getmaintainoriginal() ? ",0s)" : "0s,x)").endline();
    bitmapattached = true;
}

void writesurface(scriptcontext const& sc, vek::object const& obj, vek::surface& srf,
                  unsigned long n) {
    scriptwriter& out = sc.out;
    vek::options const& settings = sc.settings;
    if (!settings.getlighting()) {
        out.setline("ligh", 0.0);
    }
    if (srf.getsmooth() && settings.getrendertype() == 0) {
        out.setline("smoo", 1.0);
    }
    vek::color const& c = *srf.getcolor();
    // An opaque surface writes nothing here and leaves the transparency lines of its object as
    // they are. Otherwise the dissolve is subtracted: alpha 0.75 with dissolve 0.25 gives 0.5, and
    // with dissolve 1 the negative result is held at 0.
    if (c.alpha != 1.0f) {
        float const opacity = c.alpha - obj.getdissolve();
        out.setline("ta", opacity > 0.0f ? opacity : 0.0f);
        out.setline("tm", 1.0);
    }
    if (settings.getshine()) {
        out.setline("sp", srf.getshine());
        vek::color const& s = *srf.getspecular();
        // Without shine the specular colour is written as black whatever the surface stores.
        bool const dull = srf.getshine() == 0.0f;
        out.setline("sr", dull ? 0.0f : s.red);
        out.setline("sg", dull ? 0.0f : s.green);
        out.setline("sb", dull ? 0.0f : s.blue);
    }
    writepicture(sc, srf);
    sc.segments.writesurface(srf, obj, n);
}

void writesubobject(scriptcontext const& sc, vek::object const& obj, unsigned short j,
                    unsigned long n) {
    scriptwriter& out = sc.out;
    vek::surface const* srf = obj.getsurfaceptr(j);
    vekutil::text const index(static_cast<unsigned long>(j));
    out.put("LoadSub(").putid(n).put(",").putquoted(index, srf != nullptr && srf->getdoublesided());
    out.put(",").putid(obj.getname()).put(",").putwhole(0.0f).put(")").endline();
    out.put("ChildFrom(").putid(obj.getname()).put(")").endline();
    // Neutral placement and scale: the sub-object hangs below its own object, whose placement
    // already applies to it. The dissolve is not left to the parent and is written again for each
    // sub-object.
    out.setline("x", 0.0);
    out.setline("y", 0.0);
    out.setline("z", 0.0);
    out.setline("sx", 1.0);
    out.setline("sy", 1.0);
    out.setline("sz", 1.0);
    if (obj.getdissolve() != 0.0f) {
        out.setline("ta", 1.0f - obj.getdissolve());
        out.setline("tm", 1.0);
    }
}

void writeobject(scriptcontext const& sc, vek::object& obj, vek::object const* parent) {
    scriptwriter& out = sc.out;
    vek::keypos place{};
    obj.getkeypos(place);
    float const depth = -place.position.z;
    out.put("Load(").putid(obj.getname()).put(",");
    if (obj.getpolycount() > 0) {
        out.putquoted(systempath(sc, obj.getfilename()), firstsurfacedoublesided(obj));
    } else {
        // An object without polygons still loads a mesh, because its children name it in their
        // ChildFrom lines.
        out.putquoted(placeholdermesh, false);
    }
    out.put(",").putwhole(depth).put(")").endline();
    out.put("ChildFrom(").putid(parent != nullptr ? parent->getname() : rootnumber);
    out.put(")").endline();

    float x = place.position.x;
    float y = place.position.y;
    float const z = place.position.z;
    // Works on the local x and y, so the object in the effect keeps its placement at the origin.
    if (x == 0.0f && y == 0.0f && place.rotation.x == 0.0f && place.rotation.y == 0.0f &&
        place.rotation.z == 0.0f) {
        vek::scriptsegments::nudge(x, y, z);
    }
    out.setline("x", x);
    out.setline("y", y);
    // The engine's z runs the other way, so z and the rotations about x and y change sign while
    // the rotation about z does not. The pivot below is written with the opposite signs, x and y
    // negated and z kept.
    out.setline("z", -z);
    out.setline("ox", -place.rotation.x);
    out.setline("oy", -place.rotation.y);
    out.setline("oz", place.rotation.z);
    out.setline("sx", place.scale.x);
    out.setline("sy", place.scale.y);
    out.setline("sz", place.scale.z);

    vek::point3d const& pivot = *obj.getpivot();
    if (pivot.x != 0.0f) {
        out.setline("rpx", -pivot.x);
    }
    if (pivot.y != 0.0f) {
        out.setline("rpy", -pivot.y);
    }
    if (pivot.z != 0.0f) {
        out.setline("rpz", pivot.z);
    }
    if (obj.getmorph() != 0.0f) {
        out.setline("mrph", obj.getmorph());
    }
    if (obj.getdissolve() != 0.0f) {
        out.setline("ta", 1.0f - obj.getdissolve());
        out.setline("tm", 1.0);
    }

    unsigned short const surfaces = obj.getsurfacecount();
    for (unsigned short j = 0; j < surfaces; ++j) {
        // The first surface belongs to the loaded mesh itself and so uses the object's own number;
        // each further one gets its own number and a sub-object.
        unsigned long const n =
            j == 0 ? obj.getname() : (obj.getname() * subobjectfactor + j) & 0xFFFFul;
        if (j >= 1) {
            writesubobject(sc, obj, j, n);
        }
        if (vek::surface* srf = obj.getsurfaceptr(j)) {
            writesurface(sc, obj, *srf, n);
        }
        sc.segments.writeobject(obj, j, n);
    }
    // The loop above writes the object's segments once per surface, so without surfaces they have
    // to be written here.
    if (surfaces == 0) {
        sc.segments.writeobject(obj, 0, obj.getname());
    }
}

bool withinlimit(scriptcontext const& sc) {
    return sc.before + sc.out.length() <= scriptlimit;
}

// Depth first, a parent before its children; without a parent the top-level objects below
// the root placeholder.
void writeobjects(scriptcontext const& sc, vek::effect& e, vek::object* parent) {
    // Returning false stops the list at hand only. The levels above go on to their next object,
    // where the limit is still exceeded because the text never shrinks, and so stop as well. The
    // flag makes buildscript reject the whole script.
    auto const visit = [&](vek::object& obj) {
        if (!withinlimit(sc)) {
            overflow = true;
            return false;
        }
        writeobject(sc, obj, parent);
        writeobjects(sc, e, &obj);
        return true;
    };
    if (parent == nullptr) {
        sc.out.put("Load(").putid(rootnumber).put(",").putquoted(placeholdermesh, false);
        sc.out.put(",").putwhole(rootdepth).put(")").endline();
        sc.out.setline("z", rootdepth);
        for (unsigned long i = 0; i < e.getlistcount(vek::objecttype); ++i) {
            auto* obj = dynamic_cast<vek::object*>(e.getlistitem(vek::objecttype, i));
            if (obj != nullptr && obj->getparent() == 0 && !visit(*obj)) {
                return;
            }
        }
        return;
    }
    for (unsigned long i = 0; i < parent->getchildcount(); ++i) {
        vek::element* child = parent->getchild(i);
        if (child->getelementtype() != vek::objecttype) {
            continue;
        }
        auto* obj = dynamic_cast<vek::object*>(child);
        if (obj != nullptr && !visit(*obj)) {
            return;
        }
    }
}

bool buildscript(vek::effect& e, vekutil::text& out, bool fullpath, vekutil::text const& macro) {
    unsigned long const before = out.length();
    // Composes into a separate text, so out gains nothing until the script is complete. The
    // comparison keeps the unsigned subtraction from wrapping when out is already full; the room
    // is then 0.
    scriptwriter composed(before < textroom ? textroom - before : 0);
    vek::options const defaults;
    vek::options const* opts = e.getoptions();
    vek::options const& settings = opts != nullptr ? *opts : defaults;
    vek::scriptsegments segments(composed, settings);
    scriptcontext const sc{composed, settings, segments, fullpath, macro, before};
    if (e.canpreviewRT()) {
        writeheader(sc, e);
        writelight(sc, e);
        writeobjects(sc, e, nullptr);
    } else {
        writefallback(composed);
    }
    if (overflow || composed.cut()) {
        return false;
    }
    out.add(composed.cstring());
    return true;
}

} // namespace

bool SC3D_BuildScript(vek::effect* effect, vekutil::text& out, bool fullpath,
                      vekutil::text const& macro) {
    if (effect == nullptr) {
        return false;
    }
    bitmapattached = false;
    overflow = false;
    bool built = false;
    try {
        built = buildscript(*effect, out, fullpath, macro);
    } catch (std::bad_alloc const&) {
        built = false;
    }
    if (!built) {
        // Clears all of out, including what the caller had in it before the call.
        out.clear();
    }
    return built;
}
