// The picture loader fixture module: media loaders that deliver numbered test pictures.
#include "tests/modules/loader/loader.h"

#include <string>

#include "tests/modules/calllog/calllog.h"
#include "vek/render/plugin.h"
#include "vek/render/pluginmodule.h"
#include "vek/scene/media.h"
#include "vek/scene/time.h"
#include "vek/scene/types.h"
#include "vek/util/filesys.h"
#include "vek/util/image.h"

// Supplies two loaders that differ only in their table row and fill the media element they modify
// with generated pictures. beginsequence checks that element and its file and gives it a clock;
// render then paints the picture for the clock's current position into the element's image, and
// endsequence closes the loader. The open flag links these steps: render refuses to work unless
// the last beginsequence succeeded. The named file must exist, but its contents are not read. The
// macro here records the module's load and unload.
VEK_CALLLOG_MODULE("loader")

namespace {

struct loaderkind {
    char const* tag;
    char const* name;
    char const* desc;
    char const* filetypes;
};

loaderkind const kinds[] = {
    {"pictures", vektest::loader::picturesname, "Numbered test pictures",
     vektest::loader::picturestypes},
    {"anims", vektest::loader::animsname, "Numbered test animations", vektest::loader::animstypes},
};
constexpr unsigned long kindcount = sizeof kinds / sizeof kinds[0];

// Rebuilds the image from scratch on each call, so whatever size or type it had before is dropped.
// If no buffer can be made, it returns before touching any pixel.
void fill(vekutil::image& picture, long position) {
    picture.cleanup();
    picture.type = vektest::loader::pixeltype;
    picture.roworder = 2;
    picture.rowalign = 4;
    picture.width = picture.bufwidth = vektest::loader::width;
    picture.height = picture.bufheight = vektest::loader::height;
    if (!picture.createbuffer()) {
        return;
    }
    for (unsigned y = 0; y < vektest::loader::height; ++y) {
        for (unsigned x = 0; x < vektest::loader::width; ++x) {
            // The pixels come from the same function the header offers under the name
            // expectedpixel, so a change there alters what is delivered as well.
            vektest::loader::expectedpixel(position, x, y, picture.pixaddress(x, y));
        }
    }
}

class pictureloader : public vek::plugin {
  public:
    pictureloader(unsigned long kind, unsigned short name, float start, float end,
                  unsigned short modify, unsigned short parent)
        : plugin(name, start, end, modify, parent), kind(kind) {
        log("create");
    }
    // Leaves open at its initial false, so a clone needs its own successful beginsequence before
    // it can render.
    pictureloader(pictureloader const& other) : plugin(other), kind(other.kind) { log("create"); }
    ~pictureloader() override { log("destroy"); }

    vek::element* clone() override { return new pictureloader(*this); }

    bool beginsequence(vek::render*) override {
        // Cleared first, so a failed restart also ends an earlier successful sequence.
        open = false;
        vek::element* target = getmodifyptr();
        // The type test must precede the downcast below, since a loader may be attached to another
        // kind of element or to none.
        if (target == nullptr || target->getelementtype() != vek::mediatype) {
            log("beginsequence nomedia");
            return false;
        }
        auto* source = static_cast<vek::media*>(target);
        std::string const file = source->getfilename().cstring();
        vekutil::fileinfo info;
        // A path that exists but is not a plain file, such as a directory, is refused as well and
        // logged as missing.
        if (!vekutil::filesys::getinfo(source->getfilename(), info) || !info.isfile) {
            log("beginsequence missing " + file);
            return false;
        }
        // Works on a copy of the clock: rate, scale and length are replaced, the other fields such
        // as position keep their values, and settime is needed to store the result.
        vek::time clock = source->gettime();
        clock.rate = vektest::loader::rate;
        clock.scale = vektest::loader::scale;
        clock.length = vektest::loader::length;
        source->settime(clock);
        open = true;
        log("beginsequence " + file);
        return true;
    }

    bool render(vek::render*) override {
        // Guards the unchecked cast below: open is true only after beginsequence found a media
        // element, which must still be the one modified.
        if (!open) {
            return false;
        }
        auto* source = static_cast<vek::media*>(getmodifyptr());
        // The position picks the picture, so moving the media's clock between renders is what
        // changes the frame. The logged number is the one that was painted.
        long const position = source->gettime().position;
        fill(*source->getimage(), position);
        log("render " + std::to_string(position));
        return true;
    }

    bool endsequence(vek::render*) override {
        open = false;
        log("endsequence");
        return true;
    }

    vekutil::text const& getplugname() const override { return plugname; }
    vekutil::text const& getdesc() const override { return description; }
    unsigned short getplugtype() const override { return vek::plugtypeloader; }
    vekutil::text const& getplugtext() const override { return vekutil::blank_text; }
    vekutil::text const& getfiletypes() const override { return types; }

  private:
    // Must be declared before the three texts, whose initialisers read the table row through it.
    unsigned long kind;
    bool open = false;
    vekutil::text const plugname{kinds[kind].name};
    vekutil::text const description{kinds[kind].desc};
    vekutil::text const types{kinds[kind].filetypes};

    // Puts tag and element name before the event, so an "anims" loader named 4 painting position
    // 12 records "anims 4 render 12".
    void log(std::string const& event) const {
        vektest::calllog::record(std::string(kinds[kind].tag) + " " + std::to_string(getname()) +
                                 " " + event);
    }
};

unsigned long count() {
    return kindcount;
}

// Reads the same rows the elements use, so the listed name, description and file types match what
// a created loader answers.
bool info(unsigned long index, vek::plugininfo& out) {
    if (index >= kindcount) {
        return false;
    }
    out.name = kinds[index].name;
    out.desc = kinds[index].desc;
    out.type = vek::plugtypeloader;
    out.mask = 0;
    out.filetypes = kinds[index].filetypes;
    out.plugtext = "loader";
    return true;
}

vek::plugin* create(unsigned long index, unsigned short name, float start, float end,
                    unsigned short modify, unsigned short parent) {
    // Keeps an out-of-range index from reaching the constructor, which reads the table without a
    // check of its own.
    if (index >= kindcount) {
        return nullptr;
    }
    return new pictureloader(index, name, start, end, modify, parent);
}

} // namespace

VEK_PLUGIN_MODULE(count, info, create);
