// The media element: picture sources of an effect, from files through loader plug-ins or from
// the host's video tracks.
#include "vek/scene/media.h"
#include "vek/scene/types.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "vek/render/host.h"
#include "vek/render/plugin.h"
#include "vek/render/pluginorg.h"
#include "vek/render/render.h"
#include "vek/scene/channelvalue.h"
#include "vek/scene/effect.h"
#include "vek/scene/fieldreader.h"
#include "vek/scene/fieldwriter.h"
#include "vek/scene/options.h"
#include "vek/util/filesys.h"
#include "vek/util/image.h"
#include "vek/util/littleendian.h"
#include "vek/util/tga.h"

namespace vek {

namespace {

// Turns the render's clock into a position in a picture source and keeps the picture for that
// position, cropped, in a single image. The state sits in a record behind med, which the element
// shares with its loader: the loader is given a pointer to the element and finds the wanted
// position in the media clock. beginsequence chooses between host track and file, then readmedia
// delivers the first picture. beginframe repeats that delivery, endframe returns a host picture,
// and endsequence closes the loader. write and read must go through the same fields in the same
// order.
constexpr std::uint32_t mediaid = vekutil::chunkid("MED1");
// The 14-byte header, 4 bytes of each text's count, 34 bytes of fields and 2 bytes that
// carry nothing, less the 5 that each text's size counts beyond its characters.
constexpr unsigned long payloadsize = 48;
// Doubles as a marker: beginfile replaces exactly this mark-out by the source's length, so a
// mark-out set to another value is kept.
constexpr std::int32_t endofsource = 2147483647;
constexpr char const hostvideo[] = "Host Video";
constexpr char const placeholder[] = "{prodpath}:images:icons:nomedia.tga";
// The stored direction word: the direction in its low byte, this bit when the engines may
// resize the picture.
constexpr std::uint16_t resizebit = 0x100;
constexpr unsigned long renderreadwhenneeded = 2;

enum : std::uint16_t { holdend = 0, loopend = 1, pingpongend = 2 };
enum : std::uint16_t { doublerate = 1, upperfirst = 2, lowerfirst = 3, still = 4 };

// Source positions are worked out in 64 bits, so that no step overflows: a sample number
// times a clock scale is exact, a play rate result is kept within this bound, and a position
// beyond the 32 bits of the clock is held at its limit.
constexpr std::int64_t positionbound = std::int64_t(1) << 62;

// Holds the value at the limit instead of wrapping it, but keeps it in 64 bits, so that a caller
// can still double it: 2 * 2147483647 fits.
std::int64_t toposition(std::int64_t f) {
    return std::clamp<std::int64_t>(f, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
}

// Truncates toward zero, so 7 at rate 0.5 gives 3 and -7 gives -3. The limits come before the last
// conversion because turning a float outside the range of the integer type into an integer is
// undefined.
std::int64_t scaledbyrate(std::int64_t n, float playrate) {
    float const whole = std::trunc(float(n) * playrate);
    // Zero times an infinite rate is not a number. It would fail both comparisons below and reach
    // the conversion.
    if (std::isnan(whole)) {
        return 0;
    }
    if (whole >= float(positionbound)) {
        return positionbound;
    }
    if (whole <= -float(positionbound)) {
        return -positionbound;
    }
    return std::int64_t(whole);
}

// Results past the first pass lie above mark-in and up to mark-out. With marks 10 and 20, 25
// becomes 15, 30 becomes 20 and 31 becomes 11. A position below mark-in is returned as it is.
std::int64_t looped(std::int64_t f, std::int64_t markin, std::int64_t markout) {
    if (f <= markout) {
        return f;
    }
    // Without a span the period would be zero or negative, and the division below needs a positive
    // one.
    if (markout <= markin) {
        return markout;
    }
    // As many whole loops taken off as bring f to mark-out or below.
    std::int64_t const period = markout - markin;
    std::int64_t const loops = (f - markout + period - 1) / period;
    return f - loops * period;
}

// Walking from mark-in up to mark-out and back again, one position a tick. Without a span to
// walk (mark-out not above mark-in) the position is held at mark-out, as a loop holds it.
std::int64_t pingponged(std::int64_t f, std::int64_t markin, std::int64_t markout) {
    if (f <= markin) {
        return markin;
    }
    if (markout <= markin) {
        return markout;
    }
    // One round trip is twice the span. With marks 10 and 14 the span is 4: position 16 has walked
    // 6 of 8 and gives 10 + 8 - 6 = 12, and position 18 starts again at 10.
    std::int64_t const span = markout - markin;
    std::int64_t const walked = (f - markin) % (2 * span);
    return walked <= span ? markin + walked : markin + 2 * span - walked;
}

std::int64_t applyend(std::int64_t f, std::uint16_t endbehavior, std::int64_t markin,
                      std::int64_t markout) {
    switch (endbehavior) {
    case holdend:
        // Only the upper end is held; a position below mark-in passes through.
        return std::min(f, markout);
    case loopend:
        return looped(f, markin, markout);
    case pingpongend:
        return pingponged(f, markin, markout);
    default:
        return f;
    }
}

// The value of the text after the last blank of a host track's name.
std::uint32_t trackof(vekutil::text const& name) {
    char const* s = name.cstring();
    unsigned long blank = name.length();
    // For "Host Video 2" the walk stops at index 11, just behind the last blank, and "2" is
    // parsed. A name without a blank is parsed from its start.
    while (blank > 0 && s[blank - 1] != ' ') {
        --blank;
    }
    return std::uint32_t(vekutil::text(s + blank).getlong());
}

// The words may stand anywhere in the name, not only at its start.
bool ishostname(vekutil::text const& name) {
    return name.find(hostvideo) >= 0;
}

// Reads a text in its stored form from the rest bytes at p into out and returns the bytes it
// took; a text whose count runs past them leaves out unchanged and takes them all.
unsigned long readtext(unsigned char* p, unsigned long rest, vekutil::text& out) {
    // The length is tested before the count is read, and the count is compared with rest - 4
    // because adding 4 to a huge count could wrap. Returning rest leaves no bytes for the fields
    // that follow.
    if (rest < 4 || vekutil::le::get32(p) > rest - 4) {
        return rest;
    }
    out.read(p);
    return 4 + vekutil::le::get32(p);
}

// A double holds any 32-bit value exactly, so the product cannot wrap as it could in 32 bits. The
// margin is cut to whole pixels: 10 percent of 333 gives 33.
unsigned long cropmargin(std::uint32_t size, std::uint32_t percent) {
    return static_cast<unsigned long>(std::trunc(double(size) * double(percent) / 100.0));
}

} // namespace

// Made by init and destroyed by cleanup, so med points to a record for the whole life of the
// element. The loader is owned through a plain pointer, which the record itself does not destroy.
struct media::record {
    vekutil::text filename;
    std::uint16_t interpret = 5;
    std::uint16_t direction = 0;
    std::uint16_t endbehavior = 0;
    float playrate = 1.0f;
    std::uint32_t cropleft = 0;
    std::uint32_t croptop = 0;
    std::uint32_t cropright = 0;
    std::uint32_t cropbottom = 0;
    std::int32_t markin = 0;
    std::int32_t markout = endofsource;
    plugin* loader = nullptr;
    vekutil::image image;
    // The type is qualified because the member's name hides it inside the record.
    vek::time time;
    // Non-zero sends readmedia to the host, zero to the loader.
    std::uint32_t hosttrack = 0;
    void* enginedata = nullptr;
    // Works in both directions: a delivery from a file raises it, and while it is raised
    // beginframe and readfileframe deliver again even if the position has not moved.
    bool changed = false;
    bool maintainoriginal = true;
    // The image holds a picture that has not been cropped yet. Cropping works on the picture
    // in place, so a picture that no one delivers again (the placeholder, or a frame the
    // loader was not asked for) is cropped once only.
    bool uncropped = false;

    bool cropping() const { return (cropleft | croptop | cropright | cropbottom) != 0; }
    bool fieldmode() const { return interpret == upperfirst || interpret == lowerfirst; }

    void closeloader(render* r);
    void beginhost(render* r);
    void beginfile(render* r, media& self);
    void openloader(render* r, element* made, media& self);
    void readfileframe(render* r);
    void finishpicture();
};

media::media() : med(nullptr) {
    init();
}

media::media(unsigned short name, float start, float end, unsigned short modify,
             unsigned short parent)
    : element(name, start, end, modify, parent), med(nullptr) {
    init();
}

// The record must exist before copy runs, since copy assigns into it.
media::media(media const& other) : element(other), med(nullptr) {
    init();
    copy(other);
}

media& media::operator=(media const& other) {
    // copy destroys this element's loader before it looks at the other's, so assigning an element
    // to itself would lose the loader.
    if (this != &other) {
        element::operator=(other);
        copy(other);
    }
    return *this;
}

media::~media() {
    cleanup();
}

// Overwrites med without freeing it, so it belongs in constructors only.
void media::init() {
    med = new record;
    setelementtype(mediatype);
}

void media::cleanup() {
    // Must come before the record goes, as the record holds the only owning pointer to the loader.
    delete med->loader;
    delete med;
    med = nullptr;
}

void media::copy(media const& other) {
    record& d = *med;
    record const& o = *other.med;
    d.filename = o.filename;
    d.interpret = o.interpret;
    d.direction = o.direction;
    d.endbehavior = o.endbehavior;
    d.playrate = o.playrate;
    d.cropleft = o.cropleft;
    d.croptop = o.croptop;
    d.cropright = o.cropright;
    d.cropbottom = o.cropbottom;
    d.markin = o.markin;
    d.markout = o.markout;
    delete d.loader;
    d.loader = nullptr;
    if (o.loader != nullptr) {
        element* twin = o.loader->clone();
        d.loader = dynamic_cast<plugin*>(twin);
        // A clone that is not a plug-in cannot serve as loader and is destroyed here, because
        // nothing else owns it.
        if (d.loader == nullptr) {
            delete twin;
        } else {
            // The clone works for this element, as the original works for the other.
            d.loader->setmodifyptr(this);
        }
    }
    // The pixels still belong to the other element, so this picture depends on them until a
    // sequence here replaces it.
    d.image.copyref(o.image);
    d.time = o.time;
    d.hosttrack = o.hosttrack;
    d.enginedata = o.enginedata;
    d.changed = o.changed;
    d.maintainoriginal = o.maintainoriginal;
    d.uncropped = o.uncropped;
}

// Leaves out what a sequence produces, such as clock, loader, image and host track. The marks do
// count, and beginning a sequence can change them, so an element may differ from a copy taken
// earlier.
bool media::compare(media const& other) const {
    record const& d = *med;
    record const& o = *other.med;
    return d.filename == o.filename && d.interpret == o.interpret && d.direction == o.direction &&
           d.endbehavior == o.endbehavior && d.playrate == o.playrate && d.cropleft == o.cropleft &&
           d.croptop == o.croptop && d.cropright == o.cropright && d.cropbottom == o.cropbottom &&
           d.markin == o.markin && d.markout == o.markout &&
           d.maintainoriginal == o.maintainoriginal;
}

element* media::clone() {
    return new media(*this);
}

bool media::operator==(media const& other) const {
    return element::operator==(other) && compare(other);
}

bool media::operator!=(media const& other) const {
    return !(*this == other);
}

// values must hold at least four floats; the index plays no part.
void media::set(unsigned short channel, unsigned long /*index*/, float* values) {
    if (channel != 1 || values == nullptr) {
        return;
    }
    using channelvalue::toulong;
    setcropping(toulong(values[0]), toulong(values[1]), toulong(values[2]), toulong(values[3]));
}

void media::set(unsigned short channel, float* values) {
    set(channel, 0, values);
}

void media::get(unsigned short channel, unsigned long /*index*/, float* values) {
    if (channel != 1 || values == nullptr) {
        return;
    }
    record const& d = *med;
    values[0] = float(d.cropleft);
    values[1] = float(d.croptop);
    values[2] = float(d.cropright);
    values[3] = float(d.cropbottom);
}

void media::get(unsigned short channel, float* values) {
    get(channel, 0, values);
}

void media::write(vekutil::chunk& c) {
    record& d = *med;
    c.id = mediaid;
    // The fields put below take 6 bytes for three words, 4 for the rate, 16 for the crop values
    // and 8 for the marks, 34 in all. With 14 + 8 + 34 + 2 - 10 that makes the 48 of payloadsize,
    // so a new field must raise that constant too.
    c.size = std::uint32_t(gethead().textname.size() + d.filename.size() + payloadsize);
    c.allocate();
    if (c.data == nullptr) {
        return;
    }
    unsigned char* p = writehead(c.data);
    fieldwriter out(d.filename.write(p));
    out.put(d.interpret);
    // Direction 1 with maintainoriginal off is stored as 0x101. Only the low byte of the direction
    // survives, so 256 would come back as 0.
    out.put(std::uint16_t((d.direction & 0xFF) | (d.maintainoriginal ? 0 : resizebit)));
    out.put(d.endbehavior);
    out.put(d.playrate);
    out.put(d.cropleft);
    out.put(d.croptop);
    out.put(d.cropright);
    out.put(d.cropbottom);
    out.put(std::uint32_t(d.markin));
    out.put(std::uint32_t(d.markout));
    std::fill(out.position(), c.data + c.size, 0);
}

void media::read(vekutil::chunk& c) {
    if (c.id != mediaid) {
        return;
    }
    record& d = *med;
    // A chunk without data counts as empty, whatever its size says.
    unsigned long const size = c.data != nullptr ? c.size : 0;
    unsigned long const offset = readhead(c.data, size);
    unsigned long const rest = size - offset;
    unsigned long const textbytes = readtext(c.data + offset, rest, d.filename);
    if (ishostname(d.filename)) {
        d.hosttrack = trackof(d.filename);
    }
    unsigned long const fieldbytes = rest - textbytes;
    fieldreader in(c.data + offset + textbytes, fieldbytes);
    in.get(d.interpret);
    std::uint16_t word = 0;
    in.get(word);
    // The interpret value and this word take 4 bytes together. In a shorter block the word is
    // missing, and its initial 0 must not replace the direction.
    if (fieldbytes >= 4) {
        d.direction = word & 0xFF;
        if ((word & resizebit) != 0) {
            d.maintainoriginal = false;
        }
    }
    in.get(d.endbehavior);
    in.get(d.playrate);
    in.get(d.cropleft);
    in.get(d.croptop);
    in.get(d.cropright);
    in.get(d.cropbottom);
    // Starts from the current mark, so that the mark survives if get leaves its argument alone.
    // The casts carry the bits over, so negative marks survive storing.
    std::uint32_t mark = std::uint32_t(d.markin);
    in.get(mark);
    d.markin = std::int32_t(mark);
    mark = std::uint32_t(d.markout);
    in.get(mark);
    d.markout = std::int32_t(mark);
}

// The loader hears of the end of its sequence before it is destroyed. Clearing the pointer allows
// a second call, since both beginsequence and endsequence come here.
void media::record::closeloader(render* r) {
    if (loader != nullptr) {
        loader->endsequence(r);
        delete loader;
        loader = nullptr;
    }
}

void media::record::beginhost(render* r) {
    // Taken from the name each time because the exchange below overwrites the track; starting from
    // the stored number would swap it back in the next sequence.
    hosttrack = trackof(filename);
    if (r != nullptr) {
        effect* e = r->geteffect();
        options* o = e->getoptions();
        // Only tracks 1 and 2 trade places; a track such as 3 stays.
        if (o != nullptr && o->getreverse() && e->gettransition()) {
            if (hosttrack == 1) {
                hosttrack = 2;
            } else if (hosttrack == 2) {
                hosttrack = 1;
            }
        }
        time = r->gettime();
    }
    // A host source runs over its whole length, so marks set earlier are overwritten.
    markin = 0;
    markout = time.length;
}

void media::record::beginfile(render* r, media& self) {
    // Comes first so that a picture is there even if no loader is found for the file.
    if (vekutil::readtga(placeholder, &image)) {
        uncropped = true;
    } else {
        image.cleanup();
    }
    host* h = r != nullptr ? r->gethost() : nullptr;
    if (h != nullptr) {
        pluginorg* catalogue = h->getpluginorg();
        vekutil::text const name =
            catalogue->findplugin(plugtypeloader, vekutil::filesys::getextension(filename));
        if (name.length() > 0) {
            openloader(r, catalogue->newelement(name, 0, 0.0f, float(self.getname()), 0, 0), self);
        }
    }
    // Must follow openloader, because the loader reports the length through settime. A length of
    // zero means none is known, and the mark-out stays.
    if (markout == endofsource && time.length != 0) {
        markout = time.length;
    }
    // An earlier host name may have left its track here, which would send readmedia to the host.
    hosttrack = 0;
}

// Takes ownership of made: it becomes the loader or is destroyed. The loader learns which element
// it works for before its sequence begins, as it may report to that element from there.
void media::record::openloader(render* r, element* made, media& self) {
    loader = dynamic_cast<plugin*>(made);
    if (loader == nullptr) {
        delete made;
        return;
    }
    loader->setmodifyptr(&self);
    loader->beginsequence(r);
}

// Example with media scale 100, rate 0.5, marks 200 and 1000, looping: sample 30 gives 3000, the
// rate makes it 1500, and mark-in makes it 1700. The loop takes off 800 and leaves 900, and
// running backwards turns that into 1000 + 200 - 900 = 300.
void media::record::readfileframe(render* r) {
    bool force = changed;
    vek::time clock = r != nullptr ? r->gettime() : vek::time();
    // The render's clock has no position yet, so the first one is delivered, even if it was
    // delivered before.
    if (clock.position == -1) {
        clock.position = 0;
        force = true;
    }
    std::int64_t n = std::int64_t(clock.currentsample()) * time.scale;
    // Between two samples of the render's clock stands the second field of the first.
    bool const upper = clock.scale == 0 || std::int64_t(clock.position) % clock.scale == 0;
    // Rate 1 is skipped to keep the number exact, since a float holds whole numbers exactly only
    // up to 16777216.
    if (playrate != 1.0f) {
        n = scaledbyrate(n, playrate);
    }
    std::int64_t const in = markin;
    std::int64_t const out = markout;
    // Mark-in is added after the rate is applied, so the rate does not shift the starting point.
    std::int64_t f = applyend(n + in, endbehavior, in, out);
    // Mirrors the position between the marks. As the end behaviour has already been applied, a
    // held end comes to rest at mark-in.
    if (direction == 1) {
        f = out + in - f;
    }
    // Doubled after the marks were applied, so the marks count undoubled ticks.
    if (interpret == doublerate) {
        f = 2 * toposition(f);
    } else if (interpret == still) {
        f = 0;
    }
    // Comes before the loader renders, with makefield as its counterpart below. Both run on every
    // call, as two successive fields can come from the same source position.
    if (fieldmode()) {
        image.makeframe();
    }
    auto const position = std::int32_t(toposition(f));
    if (position != time.position || force) {
        // Stored before the loader is called, because the clock is how the loader learns which
        // position to deliver.
        time.position = position;
        if (loader != nullptr) {
            loader->render(r);
            uncropped = true;
        }
        changed = true;
    }
    if (fieldmode()) {
        // The argument is true for the first field with upperfirst and for the second with
        // lowerfirst. With a render scale of 100, position 300 is a first field and 350 a second.
        image.makefield(upper ? interpret == upperfirst : interpret != upperfirst);
    }
}

void media::record::finishpicture() {
    // Runs only while no size is set, so sizes given through adjustpowers are kept, and it sees
    // the picture before cropping.
    if (image.powwidth == 0) {
        image.calcpowers();
    }
    if (cropping() && uncropped) {
        // All four margins are worked out before crop runs, so each is a percentage of the
        // uncropped size.
        image.crop(cropmargin(image.width, cropleft), cropmargin(image.height, croptop),
                   cropmargin(image.width, cropright), cropmargin(image.height, cropbottom));
        uncropped = false;
    }
}

bool media::beginsequence(render* r) {
    record& d = *med;
    // A loader left open by a sequence that was never ended is closed before a new one.
    d.closeloader(r);
    d.image.cleanup();
    d.uncropped = false;
    if (ishostname(d.filename)) {
        d.beginhost(r);
    } else {
        d.beginfile(r, *this);
    }
    // Has to follow the two branches above, since either can replace the whole clock. At -1 the
    // first position counts as new and is delivered.
    d.time.position = -1;
    readmedia(r);
    // The delivery above may have raised the flag. Left up, it would make the first beginframe
    // deliver again even for a render that reads only when needed.
    d.changed = false;
    return true;
}

// The marks, rate and direction matter only on the file path; a host track is fetched as the host
// supplies it. Both paths end in finishpicture, so cropping works alike for both.
void media::readmedia(render* r) {
    record& d = *med;
    if (d.hosttrack != 0) {
        host* h = r != nullptr ? r->gethost() : nullptr;
        if (h != nullptr) {
            h->getframe(d.hosttrack, &d.image);
            d.uncropped = true;
        }
    } else {
        d.readfileframe(r);
    }
    d.finishpicture();
}

void media::readmediatime(long position) {
    record& d = *med;
    if (d.hosttrack == 0 && d.loader != nullptr) {
        // The loader takes the position from the clock, so the clock is lent to it for one call.
        // Restoring it lets readfileframe go on comparing with the last position of the frame
        // cycle.
        std::int32_t const kept = d.time.position;
        d.time.position = std::int32_t(position);
        d.loader->render(nullptr);
        d.uncropped = true;
        d.time.position = kept;
    }
    d.finishpicture();
}

bool media::beginframe(render* r) {
    record& d = *med;
    // Raising the flag makes a cropped element deliver on every frame, even when the position
    // stands still or the render reads only when needed.
    if (d.cropping()) {
        d.changed = true;
    }
    // Without a render there are no flags to ask, and the picture is delivered.
    bool const everyframe = r == nullptr || (r->getflags() & renderreadwhenneeded) == 0;
    if (everyframe || d.changed) {
        readmedia(r);
    }
    return true;
}

bool media::endframe(render* r) {
    record& d = *med;
    host* h = r != nullptr ? r->gethost() : nullptr;
    // Counterpart of getframe in readmedia, with the same track and image.
    if (d.hosttrack != 0 && h != nullptr) {
        h->endframe(d.hosttrack, &d.image);
    }
    return true;
}

bool media::endsequence(render* r) {
    record& d = *med;
    // The loader is closed while the image still has its buffer, which is freed only afterwards.
    d.closeloader(r);
    d.time.position = 0;
    d.image.freebuffer();
    d.uncropped = false;
    return true;
}

// For an image 720 wide, w = 1024 gives a power of 1024 and a scale of 720 / 1024 = 0.703125. A
// size below 1 is tested for because it truncates to a zero divisor; the zero power it leaves
// makes finishpicture calculate the powers again.
void media::adjustpowers(float w, float h) {
    vekutil::image& im = med->image;
    im.powwidth = channelvalue::toulong(w);
    im.powheight = channelvalue::toulong(h);
    if (w >= 1.0f && im.powwidth != 0) {
        im.powscalex = float(im.width) / float(im.powwidth);
    }
    if (h >= 1.0f && im.powheight != 0) {
        im.powscaley = float(im.height) / float(im.powheight);
    }
}

// A new file is opened only by the next beginsequence, while a host track number takes effect at
// once.
void media::setfilename(vekutil::text const& filename) {
    med->filename = filename;
    if (ishostname(filename)) {
        med->hosttrack = trackof(filename);
    }
}

vekutil::text const& media::getfilename() const {
    return med->filename;
}

void media::setinterpret(unsigned short interpret) {
    med->interpret = interpret;
}

unsigned short media::getinterpret() const {
    return med->interpret;
}

void media::setdirection(unsigned short direction) {
    med->direction = direction;
}

unsigned short media::getdirection() const {
    return med->direction;
}

void media::setendbehavior(unsigned short endbehavior) {
    med->endbehavior = endbehavior;
}

unsigned short media::getendbehavior() const {
    return med->endbehavior;
}

// A rate of 0 keeps a file source at mark-in, or at mark-out when it runs backwards.
void media::setplayrate(float playrate) {
    med->playrate = playrate;
}

float media::getplayrate() const {
    return med->playrate;
}

void media::setcropleft(unsigned long cropleft) {
    med->cropleft = std::uint32_t(cropleft);
}

unsigned long media::getcropleft() const {
    return med->cropleft;
}

void media::setcroptop(unsigned long croptop) {
    med->croptop = std::uint32_t(croptop);
}

unsigned long media::getcroptop() const {
    return med->croptop;
}

void media::setcropright(unsigned long cropright) {
    med->cropright = std::uint32_t(cropright);
}

unsigned long media::getcropright() const {
    return med->cropright;
}

void media::setcropbottom(unsigned long cropbottom) {
    med->cropbottom = std::uint32_t(cropbottom);
}

unsigned long media::getcropbottom() const {
    return med->cropbottom;
}

// A picture that is already cropped stays as it is; new values apply from the next delivery.
void media::setcropping(unsigned long left, unsigned long top, unsigned long right,
                        unsigned long bottom) {
    setcropleft(left);
    setcroptop(top);
    setcropright(right);
    setcropbottom(bottom);
}

void media::setmarkin(long markin) {
    // Keeps the low 32 bits where long is wider: 4294967301 is stored as 5.
    med->markin = std::int32_t(std::uint32_t(markin));
}

long media::getmarkin() const {
    return med->markin;
}

void media::setmarkout(long markout) {
    med->markout = std::int32_t(std::uint32_t(markout));
}

long media::getmarkout() const {
    return med->markout;
}

// Replaces the whole clock, position included.
void media::settime(time const& t) {
    med->time = t;
}

time const& media::gettime() const {
    return med->time;
}

vekutil::image* media::getimage() {
    return &med->image;
}

// Follows the track number, not the name: after a change from a host name to a file name it stays
// true until the next beginsequence.
bool media::ishost() const {
    return med->hosttrack != 0;
}

unsigned long media::gethosttrack() const {
    return med->hosttrack;
}

void media::setenginedata(void* data) {
    med->enginedata = data;
}

void* media::getenginedata() const {
    return med->enginedata;
}

// Passing true makes the next beginframe deliver again, even at an unchanged position.
void media::setchanged(bool changed) {
    med->changed = changed;
}

bool media::getchanged() const {
    return med->changed;
}

void media::setmaintainoriginal(bool maintainoriginal) {
    med->maintainoriginal = maintainoriginal;
}

bool media::getmaintainoriginal() const {
    return med->maintainoriginal;
}

} // namespace vek
