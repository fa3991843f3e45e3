// `vek render`: the host, the effect, the clips and the frame loop.
#include "tools/vek/rendercommand.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "plugins/pictures/picturefile.h"
#include "tools/vek/contactsheet.h"
#include "tools/vek/effectcheck.h"
#include "tools/vek/effectsource.h"
#include "tools/vek/jsonvalue.h"
#include "tools/vek/product.h"
#include "tools/vek/progressline.h"
#include "tools/vek/renderhost.h"
#include "tools/vek/renderjob.h"
#include "tools/vek/testpictures.h"
#include "vek/render/effectorg.h"
#include "vek/render/plugin.h"
#include "vek/render/render.h"
#include "vek/scene/effect.h"
#include "vek/scene/options.h"
#include "vek/scene/time.h"
#include "vek/util/image.h"

namespace vektool {

namespace {

namespace fs = std::filesystem;

int fail(std::string const& message) {
    std::fprintf(stderr, "vek: %s\n", message.c_str());
    return 1;
}

std::string quoted(std::string const& s) {
    return "'" + s + "'";
}

// Clip A or B: the picture file at path, or the built-in picture `builtin` drawn at the
// frame size when no path is given.
bool loadclip(std::string const& path, int builtin, renderjob const& job, vekutil::image& clip,
              std::string& problem) {
    if (path.empty()) {
        drawtestpicture(builtin, job.width, job.height, clip);
        problem = "the built-in picture is too large to hold";
        return clip.buffer != nullptr;
    }
    vekutil::text const standard = standardform(path);
    if (standard.length() == 0) {
        problem = "the path cannot be written in the library's path form";
        return false;
    }
    return vekpictures::readpicture(standard, clip, problem);
}

std::string framename(unsigned long frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%04lu.png", frame);
    return name;
}

vek::time sequenceclock(unsigned long frames) {
    // One tick per frame; the last frame stands at the end of the effect.
    vek::time clock;
    clock.rate = 25;
    clock.scale = 1;
    clock.length = std::int32_t(frames - 1);
    clock.position = 0;
    return clock;
}

bool makedestination(renderjob const& job, vekutil::image& dest) {
    dest.type = 18;
    dest.roworder = 2;
    dest.rowalign = 4;
    dest.width = dest.bufwidth = job.width;
    dest.height = dest.bufheight = job.height;
    return dest.createbuffer();
}

// Prints the effect's faults; false when one of them is an error, which stops the render.
bool passescheck(vek::effect const& effect) {
    bool errors = false;
    for (effectproblem const& p : checkeffect(effect)) {
        std::fprintf(stderr, "vek: %s\n", problemline(p).c_str());
        errors = errors || p.error;
    }
    if (errors) {
        std::fputs("vek: the effect has errors; nothing was rendered (\"vek check\" lists them)\n",
                   stderr);
    }
    return !errors;
}

// The effect's antialiasing setting n gives n + 1 samples per pixel side.
bool setantialias(vek::effect& effect, unsigned long samples) {
    vek::options* o = effect.getoptions();
    if (o == nullptr) {
        return false;
    }
    o->setantialias(static_cast<unsigned short>(samples - 1));
    return true;
}

struct runstate {
    renderjob const& job;
    renderhost& host;
    std::string effectname;
    fs::path out;
};

// Renders every frame into the output folder and the contact sheet; the sequence has begun.
int renderframes(runstate const& run) {
    renderjob const& job = run.job;
    vek::render& r = *run.host.getrender();
    contactsheet sheet(job.frames, job.width, job.height);
    progressline progress(job.frames);
    std::string problem;
    for (unsigned long i = 0; i < job.frames; ++i) {
        r.setcurrent(long(i));
        r.beginframe();
        r.renderframe();
        r.endframe();
        fs::path const file = run.out / framename(i + 1);
        if (!vekpictures::writepngfile(file.string(), *r.getdest(), problem)) {
            progress.finish();
            return fail("cannot write " + quoted(file.string()) + ": " + problem);
        }
        sheet.add(i, *r.getdest());
        progress.done(i + 1);
    }
    progress.finish();
    fs::path const contact = run.out / contactname;
    if (!vekpictures::writepngfile(contact.string(), sheet.picture(), problem)) {
        return fail("cannot write " + quoted(contact.string()) + ": " + problem);
    }
    std::printf("vek: rendered %lu frames of %s at %ux%u into %s (%s to %s, %s)\n", job.frames,
                run.effectname.c_str(), unsigned(job.width), unsigned(job.height),
                run.out.string().c_str(), framename(1).c_str(), framename(job.frames).c_str(),
                contactname);
    return 0;
}

int run(renderjob const& job) {
    std::string problem;
    vekutil::image clips[2];
    if (!loadclip(job.from, 1, job, clips[0], problem)) {
        return fail("cannot read the clip " + quoted(job.from) + ": " + problem);
    }
    if (!loadclip(job.to, 2, job, clips[1], problem)) {
        return fail("cannot read the clip " + quoted(job.to) + ": " + problem);
    }

    std::string const product = useproduct(problem);
    if (product.empty()) {
        return fail(problem);
    }

    renderhost host;
    if (!host.openconfiguration()) {
        return fail("cannot open or make the configuration key HKEY_CURRENT_USER\\" +
                    std::string(configurationkey) + " (is the configuration store damaged?)");
    }
    vek::render& r = *host.getrender();
    vek::effect& effect = *r.geteffect();
    effectorigin origin;
    if (!loadeffect(host, job.effect.empty() ? defaulteffect : job.effect, effect, origin,
                    problem)) {
        return fail(problem);
    }
    if (!passescheck(effect)) {
        return 1;
    }
    if (job.antialias != 0 && !setantialias(effect, job.antialias)) {
        return fail("the effect has no options element to take --antialias");
    }

    std::error_code error;
    fs::path const out(job.out);
    fs::create_directories(out, error);
    if (!fs::is_directory(out, error)) {
        return fail("cannot make the output folder " + quoted(job.out));
    }
    vekutil::image dest;
    if (!makedestination(job, dest)) {
        return fail("a frame of " + std::to_string(job.width) + "x" + std::to_string(job.height) +
                    " pixels is too large to hold");
    }
    host.setclips(clips[0], clips[1], job.width, job.height);
    r.setwidth(job.width);
    r.setheight(job.height);
    r.setdest(&dest);
    r.settime(sequenceclock(job.frames));
    r.setback(vek::color{0.0f, 0.0f, 0.0f, 1.0f});
    r.beginsequence();
    if (r.getengine() == nullptr) {
        std::string const engine = host.renderengine().cstring();
        r.endsequence();
        return fail(engine.empty()
                        ? "no rendering engine is configured (the value Rend_Engine is empty)"
                        : "the rendering engine " + quoted(engine) +
                              " named by the configuration value Rend_Engine is not installed "
                              "in " +
                              product + "/plugins");
    }
    int const result =
        renderframes(runstate{job, host, quotedtext(effect.getname().cstring()), out});
    r.endsequence();
    return result;
}

} // namespace

std::string renderusage() {
    return std::string(
               "usage: vek render [EFFECT] [--from A] [--to B] [--frames N] [--size WxH] "
               "[--out DIR]\n"
               "                  [--antialias N]\n"
               "\n"
               "Renders the transition EFFECT from clip A to clip B into N PNG frames of W x H\n"
               "pixels (frame0001.png, ...) and a contact sheet of evenly spaced frames (") +
           contactname +
           "),\n"
           "all in the folder DIR, which is made when missing. Nothing outside DIR is\n"
           "overwritten.\n"
           "\n"
           "  EFFECT      an effect file (.vek) or the name of an installed effect;\n"
           "              default \"" +
           defaulteffect +
           "\"\n"
           "  --from A    clip A, a TGA, PNG or JPEG picture; default a built-in test picture\n"
           "  --to B      clip B, likewise; default a second built-in test picture\n"
           "  --frames N  number of frames, 1 to " +
           std::to_string(maxframes) +
           "; default 25\n"
           "  --size WxH  frame size in pixels, each side 1 to " +
           std::to_string(maxside) +
           "; default 640x480\n"
           "  --out DIR   output folder; default out\n"
           "  --antialias N  samples per pixel side, 1 (none) to " +
           std::to_string(maxantialias) +
           ", for this render in place of the\n"
           "              effect's own setting (an antialiasing chosen in the engine's panel\n"
           "              comes first)\n"
           "\n"
           "Exit status: 0 done, 1 a file could not be read or written, 2 bad arguments.\n";
}

int rendercommand(std::vector<std::string> const& args) {
    renderjob job;
    std::string problem;
    if (!parserenderjob(args, job, problem)) {
        std::fprintf(stderr, "vek render: %s\n%s", problem.c_str(), renderusage().c_str());
        return 2;
    }
    if (job.help) {
        std::fputs(renderusage().c_str(), stdout);
        return 0;
    }
    return run(job);
}

} // namespace vektool
