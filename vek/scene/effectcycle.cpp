// The effect's frame cycle and its checks against the limits of the real-time engine.
#include "vek/scene/effect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vek/render/host.h"
#include "vek/render/plugin.h"
#include "vek/render/render.h"
#include "vek/scene/camera.h"
#include "vek/scene/effectrecord.h"
#include "vek/scene/element.h"
#include "vek/scene/media.h"
#include "vek/scene/object.h"
#include "vek/scene/options.h"
#include "vek/scene/types.h"
#include "vek/util/image.h"
#include "vek/util/registry.h"

namespace vek {

namespace {

// The lists that begin their sequence after the media have agreed on one texture size.
constexpr unsigned short listsaftermedia[] = {0, 1, 2, 4, 5, 6, 7};

// Only the camera's fovy is compared with this slack; its position, rotation, scale and ambient
// color must match the standard camera exactly.
constexpr float rtfovytolerance = 0.01f;

// Without a render or its host, the limits stay as rtlimits sets them by default. The fullpath
// switch goes through a long because the registry hands out numbers; it changes only when the key
// could be read, and any nonzero number then means true.
rtlimits readlimits(render* r) {
    rtlimits l;
    host* h = r != nullptr ? r->gethost() : nullptr;
    if (h == nullptr) {
        return l;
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
    return l;
}

} // namespace

// The registry is read on the first call only. Later calls return the same object whatever render
// they pass, so a changed registry key shows only after a restart.
rtlimits const& realtimelimits(render* r) {
    static rtlimits const shared = readlimits(r);
    return shared;
}

// Media begin first because the shared texture size is worked out from their images; the other
// lists begin once that size is stored in each of them. With powwidth 512 and 1024 in two images,
// both end up with 1024, and a picture 300 wide gets a powscalex of 300 / 1024, about 0.29.
bool effect::beginsequence(render* r) {
    // Closing an open sequence first keeps the begin and end calls of the elements paired when a
    // caller begins twice.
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
    // The lists are named by index here, while endsequence walks all of them. A new element type
    // is begun only if its index is added to listsaftermedia.
    for (unsigned short t : listsaftermedia) {
        for (element* e : m->lists[t]) {
            e->beginsequence(r);
        }
    }
    m->insequence = true;
    return true;
}

// This method only clears render flags and relies on endframe to set them again, so without
// endframe an element hidden in one frame would stay hidden in the next. Without a render, the
// position counts as 0 percent.
bool effect::beginframe(render* r) {
    float const percent = r != nullptr ? r->getpercent() : 0.0f;
    for (unsigned short t = 0; t < elementtypecount; ++t) {
        for (element* e : m->lists[t]) {
            // Both ends belong to the range: an element from 20 to 80 still shows at 80 and is off
            // at 80.5.
            if (e->getstart() > percent || e->getend() < percent) {
                e->setrender(false);
            }
            // An element that modifies another is hidden along with it. The target's flag is read
            // as it stands at this point of the walk.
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
            // Plug-ins get beginframe whatever their flag says. One that renders in place draws
            // here, after the lists before it have begun their frame and ahead of the later lists.
            e->beginframe(r);
            auto* plug = dynamic_cast<plugin*>(e);
            if (plug != nullptr && plug->getrenderpoint() == renderpointinplace) {
                plug->render(r);
            }
        }
    }
    // These plug-ins need a pass of their own, so that the walk through all lists is over before
    // they draw.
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
    // The flags are restored in a second walk, so that the first one still sees which elements
    // beginframe had hidden.
    for (elementlist& list : m->lists) {
        for (element* e : list) {
            e->setrender(true);
        }
    }
    return true;
}

// With no sequence open this does nothing and still reports success, so a repeated call does not
// end the elements twice.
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

// The answer is not a pure query: media with an empty image buffer are begun on the way, before
// their samples are counted.
bool effect::canpreviewRT() {
    rtlimits const& l = realtimelimits(m->render);
    if (allows(m->allow, "NOTRT")) {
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
        // More than one sample makes a video. It counts against vidmax here and against bmpmax
        // below as well, so with a bmpmax of 3, one video and two pictures use it up.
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
            // Surfaces count only for objects that have polygons; an empty object with three
            // surfaces adds nothing.
            if (obj->getpolycount() > 0) {
                surfaces += obj->getsurfacecount();
            }
        }
    }
    // A negative limit refuses even a count of 0. It has to be tested before the cast, which would
    // turn it into a huge unsigned number that no count exceeds.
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
        // Motion blur and trails stand in the way only when they are switched on with a nonzero
        // count; blur switched on with a count of 0 passes.
        if (o->getantialias() != 0 || (o->getmotionblur() && o->getblurcount() != 0) ||
            (o->gettrails() && o->gettrailcount() != 0) || o->getshadows() ||
            o->getshadowsoftness() > 0.0f || o->getrendertype() != 0) {
            return false;
        }
    }
    if (!m->lists[plugintype].empty() || !m->lists[lighttype].empty()) {
        return false;
    }
    // A freshly constructed camera serves as the reference, so the comparison follows the class
    // defaults if they change. Only the first camera in the list is looked at.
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
    long const bmpbytesmax = realtimelimits(m->render).bmpbytesmax;
    for (element* e : m->lists[mediatype]) {
        auto* md = dynamic_cast<media*>(e);
        // The byte limit concerns only pictures that keep their original; host media are exempt,
        // and a buffer of exactly bmpbytesmax bytes still passes.
        if (md != nullptr && !md->ishost() && md->getmaintainoriginal() &&
            static_cast<long long>(md->getimage()->bufbytes) > bmpbytesmax) {
            return false;
        }
    }
    return true;
}

} // namespace vek
