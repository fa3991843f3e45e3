// A host program: loads an installed effect, renders its frames into a buffer of its own and
// prints the mean value of each frame.
//
//   examplehost PRODUCT EFFECT ENGINE [MODIFIER]
//
// PRODUCT is the installed product folder (<prefix>/lib/vek), EFFECT the name of an installed
// effect ("Push"), ENGINE the catalogue name of the engine plug-in that draws the frames
// ("Soft Engine"), MODIFIER the catalogue name of an effect plug-in to add to the effect as a
// modifier of its first object. The configuration store is the user's, or the folder that
// VEK_REGISTRY names.
#include <cstdio>
#include <string>

#include "vek/vek.h"

namespace {

// Every host derives from vek::host and hands the library its video through getframe: here
// track 1 (clip A) is dark red and track 2 (clip B) light blue.
class examplehost : public vek::host {
  public:
    bool getframe(unsigned long track, vekutil::image* image) override {
        if (image == nullptr || (track != 1 && track != 2)) {
            return false;
        }
        // The size the effect gave the picture at the start of the sequence stays.
        unsigned long const width = image->width != 0 ? image->width : 64;
        unsigned long const height = image->height != 0 ? image->height : 48;
        image->cleanup();
        image->type = 18;    // BGRA, 8 bits a channel
        image->roworder = 2; // top row first
        image->rowalign = 4;
        image->width = image->bufwidth = width;
        image->height = image->bufheight = height;
        if (!image->createbuffer()) {
            return false;
        }
        unsigned char const pixel[4] = {track == 1 ? (unsigned char)40 : (unsigned char)230,
                                        track == 1 ? (unsigned char)40 : (unsigned char)180,
                                        track == 1 ? (unsigned char)160 : (unsigned char)60, 255};
        for (unsigned long y = 0; y < height; ++y) {
            unsigned char* row = image->rowaddress(y);
            for (unsigned long x = 0; x < width; ++x) {
                for (int c = 0; c < 4; ++c) {
                    row[4 * x + c] = pixel[c];
                }
            }
        }
        return true;
    }
    bool endframe(unsigned long, vekutil::image*) override { return true; }
    vekutil::text gethostid() override { return "example host"; }
};

double meanof(vekutil::image const& picture) {
    double sum = 0;
    for (unsigned long y = 0; y < picture.height; ++y) {
        unsigned char const* row = picture.rowaddress(y);
        for (unsigned long x = 0; x < 3 * picture.width; ++x) {
            sum += row[x + x / 3]; // blue, green and red of each BGRA pixel
        }
    }
    return sum / (3.0 * picture.width * picture.height);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fputs("usage: examplehost PRODUCT EFFECT ENGINE [MODIFIER]\n", stderr);
        return 2;
    }
    // 1. The product folder becomes the path macro "prodpath", in the library's path form:
    //    vekutil::systemform turns the native folder "/opt/vek/lib/vek/" into its system form
    //    "Z:\opt\vek\lib\vek\" (drive Z: is the native root), which tostandard turns into
    //    the standard form "Z:opt:vek:lib:vek:".
    std::string product = argv[1];
    if (product.empty()) {
        return 2;
    }
    if (product.back() != '/') {
        product += '/';
    }
    vekutil::text const prodpath =
        vekutil::filesys::tostandard(vekutil::systemform(product).c_str());
    if (prodpath.length() == 0 || !vekutil::filesys::addpath("prodpath", prodpath)) {
        std::fprintf(stderr, "examplehost: %s cannot be named in the library's path form\n",
                     argv[1]);
        return 1;
    }

    // 2. The host reads its catalogues of effects and plug-ins from the product folder. The
    //    render context chooses its engine by the configuration value "Rend_Engine".
    examplehost host;
    vekutil::registry& key = *host.getregistry();
    if (!key.create(2, "Software\\vek example") || !key.setstring("Rend_Engine", argv[3])) {
        std::fputs("examplehost: cannot write the configuration store\n", stderr);
        return 1;
    }

    // 3. The effect, found by its name in the effect catalogue.
    vek::render& r = *host.getrender();
    vek::effect& effect = *r.geteffect();
    vekutil::text const file = host.geteffectorg()->getfilename(argv[2]);
    if (file.length() == 0 || !effect.read(file)) {
        std::fprintf(stderr, "examplehost: no installed effect \"%s\"\n", argv[2]);
        return 1;
    }
    if (argc == 5) {
        auto* target = effect.getlistitem(7, 0);
        vek::element* modifier =
            effect.newelement(2, 0.0f, 1.0f, target == nullptr ? 0 : target->getname(), 0, argv[4]);
        if (target == nullptr || modifier == nullptr) {
            std::fprintf(stderr, "examplehost: cannot add \"%s\" to the effect\n", argv[4]);
            return 1;
        }
        effect.addelement(2, modifier);
        effect.calcpointers();
    }

    // 4. The frames: a destination picture, a clock of one tick a frame, the frame cycle.
    vekutil::image dest;
    dest.type = 18;
    dest.roworder = 2;
    dest.rowalign = 4;
    dest.width = dest.bufwidth = 64;
    dest.height = dest.bufheight = 48;
    if (!dest.createbuffer()) {
        return 1;
    }
    long const frames = 5;
    vek::time clock;
    clock.rate = 25;
    clock.scale = 1;
    clock.length = frames - 1;
    r.setwidth(dest.width);
    r.setheight(dest.height);
    r.setdest(&dest);
    r.settime(clock);
    r.beginsequence();
    if (r.getengine() == nullptr) {
        std::fprintf(stderr, "examplehost: no engine \"%s\" in %splugins\n", argv[3],
                     product.c_str());
        r.endsequence();
        return 1;
    }
    for (long i = 0; i < frames; ++i) {
        r.setcurrent(i);
        r.beginframe();
        r.renderframe();
        r.endframe();
        std::printf("frame %ld: mean %.1f\n", i + 1, meanof(dest));
    }
    r.endsequence();
    return 0;
}
