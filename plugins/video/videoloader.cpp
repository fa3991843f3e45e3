// The video loader: opens its media's file with a decoder of its own and delivers the frame at
// the media clock's position.
#include "plugins/video/videoloader.h"

#include <algorithm>
#include <climits>
#include <string>

#include "plugins/video/videodecoder.h"
#include "vek/scene/media.h"
#include "vek/scene/time.h"
#include "vek/scene/types.h"
#include "vek/util/filesys.h"
#include "vek/util/nativepath.h"

namespace vekvideo {

namespace {

// Connects a media element to a videodecoder. beginsequence finds the media this plug-in modifies,
// opens its file and writes the stream's frame rate and length into the media's clock; render then
// turns the clock's position into a picture in the media's image, and endsequence closes the file.
// The state between these calls is the record's decoder and path, and a path that is not empty
// means that a file is open.
vek::media* mediatarget(vek::element* target) {
    return target != nullptr && target->getelementtype() == vek::mediatype
               ? static_cast<vek::media*>(target)
               : nullptr;
}

// Clock fields are 32 bits wide while stream facts may be larger. At a scale of 1001, for example,
// a length above 2145338 frames no longer fits and is held at INT32_MAX.
std::int32_t clamped(std::int64_t value) {
    return std::int32_t(std::clamp<std::int64_t>(value, 0, INT32_MAX));
}

} // namespace

struct videoloader::record {
    videodecoder decoder;
    std::string path; // native, while a file is open
    vekutil::text const name{loadername};
    vekutil::text const desc{loaderdesc};
    vekutil::text const types{loadertypes};
    vekutil::text const text{loadertext};

    // An open decoder is not copied: the other's file is opened anew. If that fails, this record
    // stays closed with an empty path.
    void takeover(record const& other) {
        decoder.close();
        path.clear();
        if (!other.path.empty() && decoder.open(other.path)) {
            path = other.path;
        }
    }
};

videoloader::videoloader(unsigned short name, float start, float end, unsigned short modify,
                         unsigned short parent)
    : plugin(name, start, end, modify, parent), m(new record) {}

videoloader::videoloader(videoloader const& other) : plugin(other), m(new record) {
    m->takeover(*other.m);
}

videoloader& videoloader::operator=(videoloader const& other) {
    // takeover() clears its own path before it reads the other's, so assigning a loader to itself
    // would close its file for good.
    if (this != &other) {
        plugin::operator=(other);
        m->takeover(*other.m);
    }
    return *this;
}

videoloader::~videoloader() {
    delete m;
}

vek::element* videoloader::clone() {
    return new videoloader(*this);
}

bool videoloader::beginsequence(vek::render*) {
    m->decoder.close();
    m->path.clear();
    vek::media* source = mediatarget(getmodifyptr());
    std::string native;
    // The order matters: the target is checked for null before its file name is read, and open
    // needs the native path.
    if (source == nullptr ||
        !vekutil::nativepath(vekutil::filesys::tosystem(source->getfilename()).cstring(), native) ||
        !m->decoder.open(native)) {
        return false;
    }
    m->path = native;
    streaminfo const& info = m->decoder.getinfo();
    vek::time clock = source->gettime();
    clock.rate = clamped(info.framerate.num);
    clock.scale = clamped(info.framerate.den);
    // Length in ticks: 30 frames at 30000/1001 make 30 * 1001 = 30030.
    clock.length = clamped(info.framecount * info.framerate.den);
    source->settime(clock);
    // Reading fields stays the user's choice; the file just decides which comes first. Any other
    // field order leaves the setting alone.
    bool const readsfields = source->getinterpret() == 2 || source->getinterpret() == 3;
    if (readsfields && info.fields == fieldorder::topfirst) {
        source->setinterpret(2);
    } else if (readsfields && info.fields == fieldorder::bottomfirst) {
        source->setinterpret(3);
    }
    return true;
}

bool videoloader::render(vek::render*) {
    vek::media* source = mediatarget(getmodifyptr());
    if (m->path.empty() || source == nullptr) {
        return false;
    }
    vek::time const& clock = source->gettime();
    // A position counts ticks of 1 / rate second, hence a rate over 1: at 30000/1001, position
    // 1001 is the start of frame 1. Positions before zero show the first frame.
    return m->decoder.readframeat(std::max<std::int64_t>(clock.position, 0),
                                  rational{clock.rate, 1}, *source->getimage());
}

bool videoloader::endsequence(vek::render*) {
    m->decoder.close();
    m->path.clear();
    return true;
}

vekutil::text const& videoloader::getplugname() const {
    return m->name;
}

vekutil::text const& videoloader::getdesc() const {
    return m->desc;
}

unsigned short videoloader::getplugtype() const {
    return vek::plugtypeloader;
}

vekutil::text const& videoloader::getplugtext() const {
    return m->text;
}

vekutil::text const& videoloader::getfiletypes() const {
    return m->types;
}

} // namespace vekvideo
