// `vek render`: the host, the effect, the clips and the frame loop.
#include "tools/vek/rendercommand.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "tools/vek/clipfeed.h"
#include "tools/vek/clipfile.h"
#include "tools/vek/contactsheet.h"
#include "tools/vek/effectcheck.h"
#include "tools/vek/effectsource.h"
#include "tools/vek/filewrite.h"
#include "tools/vek/framefolder.h"
#include "tools/vek/framepipeline.h"
#include "tools/vek/interruption.h"
#include "tools/vek/jsonvalue.h"
#include "tools/vek/product.h"
#include "tools/vek/progressline.h"
#include "tools/vek/renderhost.h"
#include "tools/vek/renderjob.h"
#include "tools/vek/testpictures.h"
#include "tools/vek/videonames.h"
#include "tools/vek/videowriter.h"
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

// Returns the exit status for a failure, so that a caller can print and leave in one statement.
// Helpers that return bool use it for the message only.
int fail(std::string const& message) {
    std::fprintf(stderr, "vek: %s\n", message.c_str());
    return 1;
}

std::string quoted(std::string const& s) {
    return "'" + s + "'";
}

// Clip A or B: the file at path, or none when no path is given.
bool loadclip(std::string const& path, unsigned threads, clipfile& clip, std::string& problem) {
    return path.empty() || openclipfile(path, threads, clip, problem);
}

// A rate given in the job comes first, then that of clip A, then that of clip B. Pictures have no
// rate and are passed over, so two pictures end at 25.
vekvideo::rational framerate(renderjob const& job, clipfile const clips[2]) {
    if (job.fps.num > 0) {
        return job.fps;
    }
    for (int c = 0; c < 2; ++c) {
        if (clips[c].isvideo()) {
            return clips[c].video->getinfo().framerate;
        }
    }
    return vekvideo::rational{25, 1};
}

} // namespace

vek::time sequenceclock(unsigned long frames, vekvideo::rational fps) {
    // One sample per frame; the last frame stands at the end of the effect.
    vek::time clock;
    // A tick is 1/rate of a second and a frame lasts scale ticks. With 25 frames at 30000/1001 the
    // length is 24 * 1001 = 24024, which is where renderframes puts frame index 24. The count must
    // be at least 1, since frames - 1 is unsigned.
    clock.rate = std::int32_t(fps.num);
    clock.scale = std::int32_t(fps.den);
    clock.length = std::int32_t((frames - 1) * fps.den);
    clock.position = 0;
    return clock;
}

void noteaspect(clipfile const& clip, char const* name, renderjob const& job) {
    // Measures the clip's pixels in those of the frame, so that the comparison below can treat the
    // frame's pixels as square. Pictures count as having square pixels.
    vekvideo::rational const pixel = inframepixels(
        clip.isvideo() ? clip.video->getinfo().sampleaspect : vekvideo::rational{1, 1},
        job.pixelshape);
    if (!aspectdiffers(clip.width(), clip.height(), pixel, job.width, job.height)) {
        return;
    }
    char const* how = job.fit == fitmode::fit    ? "fitted inside it with black bars"
                      : job.fit == fitmode::fill ? "scaled to fill it and cropped"
                                                 : "stretched to it";
    std::fprintf(stderr,
                 "vek: note: clip %s '%s' (%dx%d) has another shape than the %ux%u frame: %s "
                 "(--fit)\n",
                 name, clip.path.c_str(), clip.width(), clip.height(), unsigned(job.width),
                 unsigned(job.height), how);
}

// Prints nothing for a clip without concealed pictures, so it can be called for both feeds alike.
void noteconcealed(clipfeed const& feed, std::string const& path) {
    std::int64_t const concealed = feed.concealedcount();
    if (concealed > 0) {
        std::fprintf(stderr, "vek: note: %lld damaged pictures of '%s' were concealed\n",
                     (long long)concealed, path.c_str());
    }
}

namespace {

// The feed of clip A (its tail, when a video) or B (its head), or of the built-in picture.
bool startfeed(clipfile& clip, int builtin, renderjob const& job, vekvideo::rational fps,
               clipfeed& feed, std::string& problem) {
    if (clip.isvideo()) {
        // Clip A ends with the transition, so its start is counted back from its length at the
        // output rate: 250 frames with a transition of 25 start at 225. A clip of 10 frames starts
        // at -15, before its first picture. Clip B starts at 0.
        std::int64_t const start = builtin == 1 ? clip.framesat(fps) - std::int64_t(job.frames) : 0;
        // The decoder moves into the feed. From here on the clip cannot be asked about its video
        // any more.
        feed.showvideo(std::move(clip.video), start, fps, job.frames, job.width, job.height,
                       job.fit, job.pixelshape);
        return true;
    }
    if (clip.path.empty()) {
        // The built-in picture is drawn at the frame's own size. A buffer that is still null
        // afterwards means there was no memory for it.
        drawtestpicture(builtin, job.width, job.height, clip.picture);
        if (clip.picture.buffer == nullptr) {
            problem = "the built-in picture is too large to hold";
            return false;
        }
    }
    return feed.showpicture(clip.picture, job.width, job.height, job.fit, problem);
}

// Where the frames go: a folder of PNG frames with a contact sheet, or a video file.
struct destination {
    // Either video is set, or sheet is set and folder is open. The methods here and renderframes
    // tell the two kinds of output apart by these pointers.
    framefolder folder;
    std::unique_ptr<videowriter> video;
    std::unique_ptr<contactsheet> sheet;

    // The returned functions capture this, so the destination has to stay where it is and outlive
    // the pipeline that calls them.
    framepipeline::writer writer() {
        if (video) {
            // The frame index is dropped: a video takes its frames in the order they are written.
            return [this](unsigned long, vekutil::image const& frame, std::string& problem) {
                return video->writeframe(frame, problem);
            };
        }
        return [this](unsigned long index, vekutil::image const& frame, std::string& problem) {
            return folder.write(index, frame, problem);
        };
    }

    // PNG frames are encoded on `threads` workers at once (0: one per core).
    unsigned workers(unsigned threads) const {
        // A video gets a single worker because writeframe is told no index, and several workers
        // could hand it frames out of order.
        if (video) {
            return 1;
        }
        // hardware_concurrency may return 0 when the number of cores is unknown, hence the lower
        // bound of 1.
        return threads > 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
    }
};

bool opendestination(renderjob const& job, vekvideo::rational fps, destination& out,
                     std::string& problem) {
    // The output's name alone decides between a video file and a folder of frames.
    if (!isvideoname(job.out)) {
        out.sheet = std::make_unique<contactsheet>(job.frames, job.width, job.height);
        return out.folder.open(job.out, job.frames, problem);
    }
    videosettings settings;
    settings.path = job.out;
    settings.width = job.width;
    settings.height = job.height;
    settings.fps = fps;
    settings.codec = job.codec;
    settings.crf = job.crf;
    settings.threads = int(job.threads);
    out.video = std::make_unique<videowriter>();
    if (!out.video->open(settings, problem)) {
        // The writer's own message is kept behind the file name, so people see both which file
        // failed and why.
        problem = "cannot write the video '" + job.out + "': " + problem;
        return false;
    }
    return true;
}

// Prints the effect's faults; false when one of them is an error, which stops the render.
bool passescheck(vek::effect const& effect) {
    bool errors = false;
    // Goes through the whole list before deciding, so people see every fault at once. Faults that
    // are not errors are printed but do not stop the render.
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
    // Four samples per side become the setting 3. The count must be at least 1, or the subtraction
    // would wrap; run calls this only for a value other than 0.
    o->setantialias(static_cast<unsigned short>(samples - 1));
    return true;
}

// Holds references to locals of run and is meant to live only for the call of renderframes.
struct runstate {
    renderjob const& job;
    renderhost& host;
    std::string effectname;
    destination& out;
};

// Renders every frame into the destination; the sequence has begun.
int renderframes(runstate const& run) {
    renderjob const& job = run.job;
    vek::render& r = *run.host.getrender();
    // Read back from the clock that run set through sequenceclock: the number of ticks from one
    // frame to the next.
    std::int32_t const scale = r.gettime().scale;
    framepipeline pipeline(job.width, job.height, run.out.workers(job.threads), run.out.writer());
    progressline progress(job.frames);
    for (unsigned long i = 0; i < job.frames; ++i) {
        vekutil::image* frame = pipeline.acquire();
        // Leaving the loop reports nothing by itself. The code after it finishes the pipeline and
        // then tells an interruption from a failed write.
        if (frame == nullptr || interruption::happened()) {
            break;
        }
        // Target picture and time are set before beginframe, so the frame is drawn into the
        // picture just acquired and at its own moment. Frame i stands at i * scale ticks.
        r.setdest(frame);
        r.setcurrent(long(i) * scale);
        r.beginframe();
        r.renderframe();
        r.endframe();
        // Looked at before the frame is submitted, so a picture drawn while a clip could not be
        // read does not reach the output. The progress line ends first to give the message a line
        // of its own.
        if (!run.host.failure().empty()) {
            progress.finish();
            return fail("cannot read " + run.host.failure());
        }
        if (run.out.sheet) {
            // The contact sheet takes its copy before submit, because after that the picture
            // belongs to the pipeline and its workers.
            run.out.sheet->add(i, *frame);
        }
        pipeline.submit(i, frame);
        progress.done(i + 1);
    }
    std::string problem;
    // Runs after an early end of the loop as well, and before the checks below, so writing is over
    // before a message is printed or the destination is finished.
    bool const written = pipeline.finish(problem);
    progress.finish();
    // Asked before the write result, so an interrupted render returns its own status even when
    // writing failed as well.
    if (interruption::happened()) {
        std::fputs("vek: interrupted; nothing unfinished is left behind\n", stderr);
        return interruptedstatus;
    }
    if (!written) {
        return fail(problem);
    }
    if (run.out.video) {
        // Only this path finishes the video; every earlier return leaves it unfinished.
        if (!run.out.video->finish(problem)) {
            return fail("cannot write the video '" + job.out + "': " + problem);
        }
        std::printf("vek: rendered %lu frames of %s at %ux%u into %s\n", job.frames,
                    run.effectname.c_str(), unsigned(job.width), unsigned(job.height),
                    job.out.c_str());
        return 0;
    }
    // The contact sheet is handed over last, when it has been offered every frame.
    if (!run.out.folder.finish(run.out.sheet->picture(), problem)) {
        return fail(problem);
    }
    std::printf("vek: rendered %lu frames of %s at %ux%u into %s (%s to %s, %s)\n", job.frames,
                run.effectname.c_str(), unsigned(job.width), unsigned(job.height), job.out.c_str(),
                framefolder::framename(1).c_str(), framefolder::framename(job.frames).c_str(),
                contactname);
    return 0;
}

// The frame size, rate and count the clips and options give.
bool settle(renderjob& job, clipfile const clips[2], vekvideo::rational& fps,
            std::string& problem) {
    // Only clip A gives the size, and only when none was asked for. Its width is the one in square
    // pixels while its height stays as stored, so the frame has the shape in which the clip is
    // shown.
    if (!job.sizegiven && !clips[0].path.empty()) {
        job.width = std::uint32_t(clips[0].displaywidth());
        job.height = std::uint32_t(clips[0].height());
    }
    // The rate has to be known before the duration below can be turned into frames.
    fps = framerate(job, clips);
    if (job.duration > 0.0) {
        // Rounds to the nearest frame: 2 seconds at 30000/1001 make 59.94, so 60 frames. A
        // duration too short for one frame rounds to 0 and is refused below.
        double const frames = std::round(job.duration * double(fps.num) / double(fps.den));
        if (frames < 1.0 || frames > double(maxframes)) {
            problem = "a duration of " + std::to_string(job.duration) + " seconds makes " +
                      std::to_string(long(frames)) + " frames: give from 1 to " +
                      std::to_string(maxframes);
            return false;
        }
        job.frames = (unsigned long)(frames);
    }
    return true;
}

// Takes the job by value because settle writes the final size and frame count into it. The steps
// depend on each other: clips, then size and rate, then product folder and effect, then feeds and
// output, and last the sequence.
int run(renderjob job) {
    // Declared first and so destroyed last, after the output and the host.
    interruption watch;
    std::string problem;
    clipfile clips[2];
    clipfeed feeds[2]; // outlive the host, which refers to them
    if (!loadclip(job.from, job.threads, clips[0], problem)) {
        return fail("cannot read the clip " + vektool::quoted(job.from) + ": " + problem);
    }
    if (!loadclip(job.to, job.threads, clips[1], problem)) {
        return fail("cannot read the clip " + vektool::quoted(job.to) + ": " + problem);
    }
    for (std::string const& clip : {job.from, job.to}) {
        // Compared before opendestination opens the output, so naming a clip as the output cannot
        // overwrite it.
        if (samefile(clip, job.out)) {
            return fail("the output '" + job.out + "' is the clip '" + clip +
                        "': give another --out");
        }
    }
    vekvideo::rational fps;
    // Everything below relies on the size, rate and frame count fixed here, from the shape notes
    // to the clock.
    if (!settle(job, clips, fps, problem)) {
        return fail(problem);
    }

    std::string product;
    if (!openproductfolder(product)) {
        return 1;
    }
    renderhost host;
    std::string effectname;
    if (!openeffect(host, job.effect.empty() ? defaulteffect : job.effect, effectname)) {
        return 1;
    }
    // 0 means that no value was asked for, and the effect keeps its own setting. The effect has to
    // be loaded by now, since the value is written into its options.
    if (job.antialias != 0 && !setantialias(*host.getrender()->geteffect(), job.antialias)) {
        return fail("the effect has no options element to take --antialias");
    }
    vek::render& r = *host.getrender();
    for (int c = 0; c < 2; ++c) {
        if (!clips[c].path.empty()) {
            // Must come before startfeed, which moves the decoder out of the clip and with it the
            // pixel shape that the note needs.
            noteaspect(clips[c], c == 0 ? "A" : "B", job);
        }
        if (!startfeed(clips[c], c + 1, job, fps, feeds[c], problem)) {
            return fail("cannot read the clip " + vektool::quoted(clips[c].path) + ": " + problem);
        }
    }
    destination out;
    // Opened only now, so a bad clip, effect or feed ends the command before an existing output is
    // touched.
    if (!opendestination(job, fps, out, problem)) {
        return fail(problem);
    }
    // The host gets pointers to the feeds. Clips, size and clock are all in place before
    // startsequence begins the sequence.
    host.setclips(&feeds[0], &feeds[1]);
    r.setwidth(job.width);
    r.setheight(job.height);
    r.settime(sequenceclock(job.frames, fps));
    if (!startsequence(host, product)) {
        return 1;
    }
    int const result = renderframes(runstate{job, host, effectname, out});
    // The sequence ends and the host lets go of the feeds whatever the result was, so failed and
    // interrupted renders close down the same way.
    r.endsequence();
    host.releaseclips();
    // The counts are read once the frames are done, and only a render that succeeded mentions
    // them.
    if (result == 0) {
        noteconcealed(feeds[0], job.from);
        noteconcealed(feeds[1], job.to);
    }
    return result;
}

} // namespace

// Prints its own message, so a caller only has to return its status. On failure product is left
// empty.
bool openproductfolder(std::string& product) {
    std::string problem;
    product = useproduct(problem);
    if (product.empty()) {
        fail(problem);
        return false;
    }
    return true;
}

// Opens the configuration, loads the effect into the host's render and checks it, in this order.
// Each failure has already been printed when this returns false, and effectname is set only on
// success.
bool openeffect(renderhost& host, std::string const& argument, std::string& effectname) {
    std::string problem;
    if (!host.openconfiguration()) {
        fail("cannot open or make the configuration key HKEY_CURRENT_USER\\" +
             std::string(configurationkey) + " (is the configuration store damaged?)");
        return false;
    }
    vek::effect& effect = *host.getrender()->geteffect();
    effectorigin origin;
    if (!loadeffect(host, argument, effect, origin, problem)) {
        fail(problem);
        return false;
    }
    if (!passescheck(effect)) {
        return false;
    }
    effectname = quotedtext(effect.getname().cstring());
    return true;
}

// On true the sequence is running and the caller owes the endsequence. On false it has already
// been ended here and must not be ended again.
bool startsequence(renderhost& host, std::string const& product) {
    vek::render& r = *host.getrender();
    r.setback(vek::color{0.0f, 0.0f, 0.0f, 1.0f});
    r.beginsequence();
    // Whether an engine was found shows only after beginsequence, by asking the render for it.
    if (r.getengine() == nullptr) {
        std::string const engine = host.renderengine().cstring();
        r.endsequence();
        // Tells two causes apart: an empty value means that nothing was configured, while a name
        // means that this engine was not found, so the message names it and the folder.
        fail(engine.empty() ? "no rendering engine is configured (the value Rend_Engine is empty)"
                            : "the rendering engine " + quoted(engine) +
                                  " named by the configuration value Rend_Engine is not "
                                  "installed in " +
                                  product + "/plugins");
        return false;
    }
    return true;
}

// The limits are put in from the constants, so the text follows when one changes; settle checks
// the duration against the same maxframes.
std::string renderusage() {
    return "usage: vek render [EFFECT] [--from A] [--to B] [--frames N | --duration S]\n"
           "                  [--fps R] [--size WxH] [--fit MODE] [--out DIR|FILE]\n"
           "                  [--codec C] [--crf Q] [--threads N] [--antialias N]\n"
           "\n"
           "Renders the transition EFFECT from clip A to clip B. A video clip A shows its\n"
           "last frames (its tail) and a video clip B its first (its head); a clip shorter\n"
           "than the transition holds its first (A) or last (B) frame. The frames go into\n"
           "the folder DIR as PNG pictures (frame0001.png, ...) with a contact sheet of\n"
           "evenly spaced frames (" +
           std::string(contactname) +
           "), the folder made when missing and frames of an earlier render removed;\n"
           "or, when FILE ends in .mp4 .mkv .mov .webm or .avi, into that video file, which\n"
           "appears only once it is complete. Nothing else is overwritten.\n"
           "\n"
           "  EFFECT        an effect file (.vek) or the name of an installed effect;\n"
           "                default \"" +
           defaulteffect +
           "\"\n"
           "  --from A      clip A: a TGA, PNG or JPEG picture or a video file; default a\n"
           "                built-in test picture\n"
           "  --to B        clip B, likewise; default a second built-in test picture\n"
           "  --frames N    number of frames, 1 to " +
           std::to_string(maxframes) +
           "; default 25\n"
           "  --duration S  the transition's length in seconds, instead of --frames\n"
           "  --fps R       frames per second (25, 29.97, 30000/1001); default clip A's rate,\n"
           "                else clip B's, else 25\n"
           "  --size WxH    frame size in pixels, each side 1 to " +
           std::to_string(maxside) +
           "; default clip A's\n"
           "                size as shown (in square pixels), else 640x480\n"
           "  --fit MODE    how a clip of another shape fills the frame: fit (whole, black\n"
           "                bars; the default), fill (cropped) or stretch\n"
           "  --out DIR     output folder or video file; default out\n"
           "  --codec C     video codec: h264 (default; VP9 for .webm), hevc, vp9, prores,\n"
           "                ffv1 or png\n"
           "  --crf Q       quality for h264, hevc and vp9, 0 (best) to " +
           std::to_string(maxcrf) +
           "; default 18\n"
           "                (31 for vp9)\n"
           "  --threads N   threads for decoding and encoding, 0 (the default) one per core;\n"
           "                the engine's own are its setting\n"
           "  --antialias N samples per pixel side, 1 (none) to " +
           std::to_string(maxantialias) +
           ", for this render in place of\n"
           "                the effect's own setting (an antialiasing chosen in the engine's\n"
           "                panel comes first)\n"
           "\n"
           "Exit status: 0 done, 1 a file could not be read or written, 2 bad arguments,\n"
           "130 interrupted.\n";
}

int rendercommand(std::vector<std::string> const& args) {
    renderjob job;
    std::string problem;
    if (!parserenderjob(args, job, problem)) {
        // Bad arguments print the reason and the usage to standard error and give status 2. Help
        // that was asked for goes to standard output instead, so it can be piped, and counts as
        // success.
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
