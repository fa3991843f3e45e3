// Two video clips joined by a transition over their overlap, with their sound.
#include "tools/vek/videojoin.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/vek/clipfeed.h"
#include "tools/vek/clipfile.h"
#include "tools/vek/filewrite.h"
#include "tools/vek/framepipeline.h"
#include "tools/vek/interruption.h"
#include "tools/vek/progressline.h"
#include "tools/vek/rendercommand.h"
#include "tools/vek/renderhost.h"
#include "tools/vek/renderjob.h"
#include "tools/vek/smartjoin.h"
#include "tools/vek/soundcrossfade.h"
#include "tools/vek/soundreader.h"
#include "tools/vek/videowriter.h"
#include "vek/render/render.h"

namespace vektool {

namespace {

// Returns 1 so that a caller can report and leave in one statement, as in return fail(problem).
int fail(std::string const& message) {
    std::fprintf(stderr, "vek: %s\n", message.c_str());
    return 1;
}

int interrupted() {
    std::fputs("vek: interrupted; nothing unfinished is left behind\n", stderr);
    return interruptedstatus;
}

// The frames of the join: all of A's, the overlap shared, then the rest of B's.
struct timeline {
    // Clip A's rate, set by plan; both clips' frame counts and the overlap are counted at it.
    vekvideo::rational fps;
    unsigned long aframes = 0;
    unsigned long bframes = 0;
    unsigned long overlap = 0;

    // With 100 frames of A, 80 of B and an overlap of 20, the join has 160 frames. The overlap
    // starts at frame 80, which is also where B's frame 0 falls, and A ends before frame 100. Both
    // subtractions are unsigned and rely on plan having refused an overlap longer than either
    // clip.
    unsigned long total() const { return aframes + bframes - overlap; }
    unsigned long overlapstart() const { return aframes - overlap; }
    // The first sample of frame k at the sound's rate.
    std::int64_t sample(unsigned long k, int rate) const {
        return std::int64_t(
            std::llround(double(k) * double(rate) * double(fps.den) / double(fps.num)));
    }
};

bool openvideo(std::string const& path, unsigned threads, clipfile& clip, soundreader& sound,
               std::string& problem) {
    if (!openclipfile(path, threads, clip, problem) || !sound.open(path, problem)) {
        problem = "cannot read the clip '" + path + "': " + problem;
        return false;
    }
    if (!clip.isvideo()) {
        problem = "the clip '" + path + "' is a still picture: vek join takes video clips";
        return false;
    }
    return true;
}

// Needs both clips open with their video still in place, so it must run before joinclips moves the
// video into the feeds.
bool plan(renderjob const& job, clipfile const clips[2], timeline& t, std::string& problem) {
    t.fps = clips[0].video->getinfo().framerate;
    t.aframes = (unsigned long)clips[0].framesat(t.fps);
    t.bframes = (unsigned long)clips[1].framesat(t.fps);
    // Rounded to the nearest whole frame: 1 second at 30000/1001 fps is 29.97 frames and becomes
    // 30.
    t.overlap = (unsigned long)std::lround(job.duration * double(t.fps.num) / double(t.fps.den));
    if (t.overlap == 0) {
        problem =
            "an overlap of " + std::to_string(job.duration) + " seconds is shorter than one frame";
        return false;
    }
    // An overlap as long as a whole clip is allowed; if that clip is A, the overlap starts at
    // frame 0.
    for (int c = 0; c < 2; ++c) {
        unsigned long const frames = c == 0 ? t.aframes : t.bframes;
        if (t.overlap > frames) {
            problem = "the overlap of " + std::to_string(t.overlap) +
                      " frames is longer than the " + std::to_string(frames) + " frames of clip '" +
                      clips[c].path + "'";
            return false;
        }
    }
    return true;
}

struct joinrun {
    renderjob const& job;
    timeline const& t;
    renderhost& host;
    clipfeed* feeds; // A and B
    videowriter& writer;
    soundcrossfade* sound; // null without sound
    unsigned long first;   // the frames [first, end) are written; the sound is all written
    unsigned long end;
};

// Queues frame k: a frame of A or B as it is, or a rendered frame of the overlap. False when a
// clip's picture cannot be had (problem set) or the writer has failed.
bool queueframe(joinrun const& run, framepipeline& pipeline, unsigned long k,
                std::string& problem) {
    timeline const& t = run.t;
    if (k >= t.overlapstart() && k < t.aframes) {
        vekutil::image* frame = pipeline.acquire();
        // Here problem stays empty, so joinframes goes on to report the failure that the
        // pipeline's finish gives it.
        if (frame == nullptr) {
            return false;
        }
        vek::render& r = *run.host.getrender();
        if (k == t.overlapstart()) {
            // Begun only now: the sequence asks for the overlap's first pictures at once.
            run.host.setclips(&run.feeds[0], &run.feeds[1], t.overlapstart() - run.first, 0);
            r.beginsequence();
        }
        r.setdest(frame);
        // The render's time counts from the overlap's start, scale units to a frame: frame 83 of
        // an overlap starting at 80 is at 3 * scale.
        r.setcurrent(long(k - t.overlapstart()) * r.gettime().scale);
        r.beginframe();
        r.renderframe();
        r.endframe();
        // A clip that could not be read during the render shows up only in the host's failure
        // text, so it is looked at before the frame is submitted.
        if (!run.host.failure().empty()) {
            problem = "cannot read " + run.host.failure();
            return false;
        }
        pipeline.submit(k, frame);
        if (k + 1 == t.aframes) {
            r.endsequence();
            run.host.releaseclips(); // B's frames after the overlap are the writer's to release
        }
        return true;
    }
    int const c = k < t.aframes ? 0 : 1;
    // The frame's index within its own feed. With A of 100 frames, an overlap of 20 and first at
    // 60, frame 65 is index 5 of A's feed, and frame 100 is index 20 of B's, whose first 20 went
    // into the overlap.
    unsigned long const i = c == 0 ? k - run.first : k - t.overlapstart();
    clipfeed& feed = run.feeds[c];
    vekutil::image const* picture = feed.frame(i);
    if (picture == nullptr) {
        problem = "cannot read clip " + std::string(c == 0 ? "A" : "B") + ": " + feed.problem();
        return false;
    }
    // The picture still belongs to the feed and is given back through the callback. That holds the
    // feed by reference and the index by value, so the feeds must outlive the pipeline.
    pipeline.submit(k, picture, [&feed, i] { feed.release(i); });
    return !pipeline.failed();
}

// Writes the sound of frames [first, end).
bool writesound(joinrun const& run, unsigned long first, unsigned long end, std::string& problem) {
    int const rate = run.writer.soundrate();
    std::vector<float> samples;
    // Without a crossfade the loop does not run and the call succeeds.
    for (unsigned long k = first; k < end && run.sound != nullptr; ++k) {
        // Taken as a difference of boundaries, so the counts vary by a sample (1602, then 1601)
        // but add up exactly to the whole.
        std::size_t const count = std::size_t(run.t.sample(k + 1, rate) - run.t.sample(k, rate));
        samples.resize(2 * count);
        // No position is passed, so the sound has to be asked for in frame order from frame 0,
        // even when the pictures begin later.
        run.sound->mix(samples.data(), count);
        if (!run.writer.writesound(samples.data(), count, problem)) {
            return false;
        }
    }
    return true;
}

// Writes the sound before first, then the frames [first, end) each with its sound, then the sound
// after end. With first 60, end 130 and a total of 160, the sound of frames 0 to 59 goes before
// the loop and that of 130 to 159 after it. Reading errors are kept in problem and writing errors
// in failure.
int joinframes(joinrun const& run) {
    timeline const& t = run.t;
    framepipeline pipeline(run.job.width, run.job.height, 1,
                           [&](unsigned long k, vekutil::image const& frame, std::string& problem) {
                               return run.writer.writeframe(frame, problem) &&
                                      writesound(run, k, k + 1, problem);
                           });
    progressline progress(run.end - run.first);
    std::string problem;
    std::string failure;
    // Comes before any frame is queued, so that this sound precedes what the pipeline's callback
    // writes.
    bool written = writesound(run, 0, run.first, failure);
    for (unsigned long k = run.first; written && k < run.end && !interruption::happened(); ++k) {
        if (!queueframe(run, pipeline, k, problem)) {
            break;
        }
        progress.done(k + 1 - run.first);
    }
    // The pipeline's finish stands first in the condition so that it runs even after the loop
    // broke off. The remaining sound follows only once the queued frames are through and all went
    // well.
    written = pipeline.finish(failure) && written && writesound(run, run.end, t.total(), failure);
    progress.finish();
    // Asked before the errors, so an interrupted run is reported as such whatever else went wrong.
    if (interruption::happened()) {
        return interrupted();
    }
    if (!problem.empty()) {
        return fail(problem);
    }
    if (!written || !run.writer.finish(failure)) {
        return fail("cannot write the video '" + run.job.out + "': " + failure);
    }
    return 0;
}

} // namespace

// Takes the job by value because it fills in the size and pixel shape. Returns 0 on success, 1 on
// failure and interruptedstatus when interrupted.
int joinclips(renderjob job) {
    interruption watch;
    std::string problem;
    clipfile clips[2];
    soundreader sounds[2];
    clipfeed feeds[2]; // outlive the host, which refers to them
    for (int c = 0; c < 2; ++c) {
        if (!openvideo(c == 0 ? job.from : job.to, job.threads, clips[c], sounds[c], problem)) {
            return fail(problem);
        }
    }
    // Must come before the writer is opened, so that neither input is overwritten.
    for (std::string const& clip : {job.from, job.to}) {
        if (samefile(clip, job.out)) {
            return fail("the output '" + job.out + "' is the clip '" + clip +
                        "': give another --out");
        }
    }
    timeline t;
    if (!plan(job, clips, t, problem)) {
        return fail(problem);
    }

    smartjoin smart;
    bool const copying = smart.plan(job, t.fps, std::int64_t(t.aframes), std::int64_t(t.overlap));
    if (!job.sizegiven) {
        // Copied pictures keep their stored size and pixel shape; encoded ones have square pixels.
        job.width = std::uint32_t(copying ? clips[0].width() : clips[0].displaywidth());
        job.height = std::uint32_t(clips[0].height());
    }
    // The encoded span is spliced between copied pictures and has to share their pixel shape.
    if (copying) {
        job.pixelshape = smart.match().sampleaspect;
    }
    unsigned long const first = copying ? (unsigned long)smart.firstframe() : 0;
    unsigned long const end = copying ? (unsigned long)smart.endframe() : t.total();

    std::string product;
    if (!openproductfolder(product)) {
        return 1;
    }
    renderhost host;
    std::string effectname;
    if (!openeffect(host, job.effect.empty() ? defaulteffect : job.effect, effectname)) {
        return 1;
    }

    videosettings settings;
    // When copying, the writer makes only the encoded span, in a file of its own; the splice at
    // the end makes the output.
    settings.path = copying ? smart.spanpath() : job.out;
    settings.width = job.width;
    settings.height = job.height;
    settings.fps = t.fps;
    settings.codec = job.codec;
    settings.crf = job.crf;
    settings.threads = int(job.threads);
    // A's rate if A has sound, else B's, else 0 for a join without sound.
    int const soundrate = sounds[0].hassound()   ? sounds[0].nativerate()
                          : sounds[1].hassound() ? sounds[1].nativerate()
                                                 : 0;
    bool const copysound =
        copying && soundrate > 0 &&
        smart.plansound(t.sample(t.overlapstart(), soundrate), t.sample(t.aframes, soundrate));
    // A rate of 0 keeps the writer from taking sound that is going to be copied.
    settings.soundrate = copysound ? 0 : soundrate;
    if (copying) {
        // Overrides the job's codec, since the span must match the copied pictures.
        settings.codec = "h264";
        settings.match = smart.match();
    }
    videowriter writer;
    if (!writer.open(settings, problem)) {
        return fail("cannot write the video '" + job.out + "': " + problem);
    }
    for (int c = 0; c < 2; ++c) {
        noteaspect(clips[c], c == 0 ? "A" : "B", job);
        // A's feed begins with the first frame written
        feeds[c].showvideo(std::move(clips[c].video), c == 0 ? first : 0, t.fps,
                           c == 0 ? t.aframes - first : t.bframes, job.width, job.height, job.fit,
                           job.pixelshape);
    }
    // The writer's rate, not soundrate: it is what decides whether joinframes mixes any sound.
    int const rate = writer.soundrate();
    soundcrossfade sound(sounds[0], sounds[1], rate, t.sample(t.overlapstart(), rate),
                         t.sample(t.aframes, rate));

    vek::render& r = *host.getrender();
    r.setwidth(job.width);
    r.setheight(job.height);
    r.settime(sequenceclock(t.overlap, t.fps));
    if (!startsequence(host, product)) {
        return 1;
    }
    r.endsequence(); // the engine is there; the sequence begins with the overlap
    int result =
        joinframes(joinrun{job, t, host, feeds, writer, rate > 0 ? &sound : nullptr, first, end});
    // Repeats what queueframe does at the overlap's last frame, for a run that stopped inside the
    // overlap with the sequence open and the clips still held.
    r.endsequence();
    host.releaseclips();
    // Only after joinframes succeeded, when the writer has finished the span. An interruption can
    // also arrive during the splice, hence the second check.
    if (result == 0 && copying && !smart.splice(problem)) {
        result = interruption::happened()
                     ? interrupted()
                     : fail("cannot write the video '" + job.out + "': " + problem);
    }
    if (result == 0) {
        noteconcealed(feeds[0], job.from);
        noteconcealed(feeds[1], job.to);
        // The sound is judged by soundrate because copied sound leaves the writer's rate at 0
        // though the output has it.
        std::printf("vek: joined '%s' and '%s' with %s over %lu frames into %s (%lu frames "
                    "at %ux%u%s)\n",
                    job.from.c_str(), job.to.c_str(), effectname.c_str(), t.overlap,
                    job.out.c_str(), t.total(), unsigned(job.width), unsigned(job.height),
                    soundrate > 0 ? ", with sound" : "");
        if (copying) {
            // The end is exclusive: first 60 and end 130 print as frames 60 to 129.
            std::printf("vek: copied all but frames %lu to %lu, which were encoded again\n", first,
                        end - 1);
        }
        if (copysound) {
            soundjoin const& s = smart.sound();
            std::printf("vek: copied the sound all but samples %lld to %lld, which were encoded "
                        "again, with clip B's sound moved by %lld samples to meet its frames\n",
                        (long long)s.firstsample(), (long long)s.endsample() - 1,
                        (long long)s.moved());
        }
    }
    return result;
}

} // namespace vektool
