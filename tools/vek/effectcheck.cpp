// The faults of an effect that make it render wrongly.
#include "tools/vek/effectcheck.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "tools/vek/chunkscan.h"
#include "tools/vek/jsonvalue.h"
#include "tools/vek/product.h"
#include "vek/scene/camera.h"
#include "vek/scene/envelope.h"
#include "vek/scene/media.h"
#include "vek/scene/object.h"
#include "vek/scene/types.h"

namespace vektool {

namespace {

// Walks the elements of an effect and gathers a list of problems, each already worded as text.
// checkeffect goes through the lists type by type and hands each element to checkelement, which
// sends envelopes, media, cameras and objects to their own check and passes over the other types.
// The checks share one collector, which adds the element's description and the error or warning
// mark. Nothing is thrown or printed here: problemline merely formats a finished entry for the
// caller.
constexpr std::uint32_t meshmagic = 0x4F4B4556; // "VEKO"
constexpr unsigned short laststandardkeytype = 2;

char const* kindof(unsigned short type) {
    // Indexed by the type number, so the order of the names must follow that numbering. A type
    // added without a name would leave a null pointer here, which describe cannot turn into a
    // string.
    static char const* const kinds[vek::elementtypecount] = {
        "options", "envelope", "plug-in", "media", "surface", "camera", "light", "object"};
    return type < vek::elementtypecount ? kinds[type] : "element";
}

std::string describe(vek::element const& e) {
    return std::string(kindof(e.getelementtype())) + " " + std::to_string(e.getname()) + " " +
           quotedtext(e.gettextname().cstring());
}

std::string number(float value) {
    char text[32];
    // %g keeps six significant digits and drops trailing zeros: 45.5 gives "45.5" and 180 gives
    // "180".
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

std::string inquotes(std::string const& s) {
    return "'" + s + "'";
}

// Keeps a reference to the caller's vector, which must therefore outlive the collector;
// checkeffect declares the vector first.
class collector {
  public:
    explicit collector(std::vector<effectproblem>& problems) : problems_(problems) {}
    void error(vek::element const& e, std::string what) { add(true, e, std::move(what)); }
    void warning(vek::element const& e, std::string what) { add(false, e, std::move(what)); }

  private:
    void add(bool error, vek::element const& e, std::string what) {
        problems_.push_back({error, describe(e), std::move(what)});
    }
    std::vector<effectproblem>& problems_;
};

bool exists(std::string const& native) {
    std::error_code error;
    // The overload with an error code reports failure as false instead of throwing, so an
    // unreadable path, like a folder, counts as missing.
    return std::filesystem::is_regular_file(native, error);
}

// Goes from the name to the file to its contents and reports just the first fault found, since a
// later one would follow from it: a missing file also has no triangles.
void checkobject(vek::object const& o, collector& out) {
    if (o.getfilename().length() == 0) {
        out.error(o, "names no mesh file");
        return;
    }
    std::string const mesh = userform(o.getfilename());
    std::string problem;
    if (!exists(mesh)) {
        out.error(o, "the mesh file " + inquotes(mesh) + " is missing");
    } else if (!scanchunkfile(mesh, meshmagic, "a mesh", problem)) {
        out.error(o, "the mesh file " + inquotes(mesh) + " is damaged: " + problem);
    } else if (o.getpolycount() == 0) {
        out.error(o, "the mesh file " + inquotes(mesh) + " holds no triangles");
    }
}

void checkcamera(vek::camera const& c, collector& out) {
    float const fovy = c.getfovy();
    // Written as a negated range so that a NaN, which fails both comparisons, is reported too. The
    // ends are excluded: 0 and 180 are both errors. Cameras of another type are not held to a
    // field of view.
    if (c.gettype() == 0 && !(fovy > 0.0f && fovy < 180.0f)) {
        out.error(c, "the field of view " + number(fovy) + " is not between 0 and 180 degrees");
    }
    float const near = c.getnear();
    float const far = c.getfar();
    // The far plane is compared only once the near plane has passed, so a bad near plane gives one
    // error and not two. The negated comparison catches a NaN, isfinite an infinity.
    if (!(near > 0.0f) || !std::isfinite(near)) {
        out.error(c, "the near plane " + number(near) + " is not a positive distance");
    } else if (!(far > near) || !std::isfinite(far)) {
        out.error(c, "the far plane " + number(far) + " does not lie beyond the near plane " +
                         number(near));
    }
}

// Whether the element answers the channel: get leaves the values of an unknown one untouched.
bool answers(vek::element& target, unsigned short channel) {
    // A quiet NaN with an unusual payload, so that a value the element really gives, such as 0 or
    // 1, is not mistaken for an unwritten slot.
    constexpr std::uint32_t untouched = 0x7FC0DEADu;
    float values[16];
    for (float& v : values) {
        v = std::bit_cast<float>(untouched);
    }
    target.get(channel, 0, values);
    for (float v : values) {
        // Compared as bits because a NaN is unequal even to itself; a comparison of floats would
        // take untouched slots for answers.
        if (std::bit_cast<std::uint32_t>(v) != untouched) {
            return true;
        }
    }
    return false;
}

void checkkeys(vek::envelope const& env, collector& out) {
    for (unsigned long k = 0; k < env.getkeycount(); ++k) {
        vek::envkey key;
        env.getkey(k, key);
        std::string const which =
            "key " + std::to_string(k + 1) + " (time " + number(key.gettime()) + ")";
        // Gathers the time and all values into one flag, so a key with several bad numbers still
        // gives one error.
        bool finite = std::isfinite(key.gettime());
        for (unsigned short v = 0; v < key.getvaluecount(); ++v) {
            finite = finite && std::isfinite(key.getvalue(v));
        }
        if (!finite) {
            out.error(env, which + " holds a value that is not a finite number");
        }
        if (key.gettype() > laststandardkeytype) {
            out.error(env, which + " has the unknown type " + std::to_string(key.gettype()) +
                               " (0 spline, 1 linear, 2 step)");
        }
    }
}

void checkenvelope(vek::envelope const& env, collector& out) {
    // Runs before the target is looked at, since the early return for a modify of 0 would
    // otherwise hide faults in the keys.
    checkkeys(env, out);
    if (env.getmodify() == 0) {
        out.warning(env, "drives no element (its modify is 0)");
        return;
    }
    vek::element* target = env.getmodifyptr();
    if (target == nullptr) {
        out.warning(env, "drives element " + std::to_string(env.getmodify()) +
                             ", which the effect does not hold");
    } else if (!answers(*target, env.getattribute())) {
        out.warning(env, "drives attribute " + std::to_string(env.getattribute()) + ", which " +
                             describe(*target) + " does not have");
    }
}

void checkmedia(vek::media const& m, collector& out) {
    // Host media and media without a name refer to no file on disk, so there is nothing to look
    // for.
    if (m.ishost() || m.getfilename().length() == 0) {
        return;
    }
    std::string const file = userform(m.getfilename());
    if (!exists(file)) {
        out.error(m, "the media file " + inquotes(file) + " is missing");
    }
}

void checkelement(vek::element& e, collector& out) {
    switch (e.getelementtype()) {
    case vek::envelopetype:
        // The pointer form of dynamic_cast gives null when the object is not of the class its type
        // number stands for; such an element is passed over.
        if (auto const* env = dynamic_cast<vek::envelope const*>(&e)) {
            checkenvelope(*env, out);
        }
        break;
    case vek::mediatype:
        if (auto const* m = dynamic_cast<vek::media const*>(&e)) {
            checkmedia(*m, out);
        }
        break;
    case vek::cameratype:
        if (auto const* c = dynamic_cast<vek::camera const*>(&e)) {
            checkcamera(*c, out);
        }
        break;
    case vek::objecttype:
        if (auto const* o = dynamic_cast<vek::object const*>(&e)) {
            checkobject(*o, out);
        }
        break;
    default:
        break;
    }
}

} // namespace

std::vector<effectproblem> checkeffect(vek::effect const& effect) {
    std::vector<effectproblem> problems;
    collector out(problems);
    for (unsigned short type = 0; type < vek::elementtypecount; ++type) {
        for (unsigned long i = 0; i < effect.getlistcount(type); ++i) {
            if (vek::element* e = effect.getlistitem(type, i)) {
                checkelement(*e, out);
            }
        }
    }
    return problems;
}

std::string problemline(effectproblem const& problem) {
    return std::string(problem.error ? "error: " : "warning: ") + problem.element + ": " +
           problem.what;
}

} // namespace vektool
