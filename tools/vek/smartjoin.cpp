// Planning a join by copying, and splicing its packets.
#include "tools/vek/smartjoin.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "tools/vek/packetsplicer.h"

namespace vektool {

namespace {

// Why the job itself asks for pictures other than the clips', or empty.
std::string askedotherwise(renderjob const& job, int width, int height) {
    if (job.sizegiven && (int(job.width) != width || int(job.height) != height)) {
        return "--size asks for another frame size";
    }
    if (!job.codec.empty() && job.codec != "h264") {
        return "--codec asks for another codec";
    }
    return "";
}

} // namespace

// The span's path is set only once plan() succeeds, so a refused plan removes nothing. The error
// is dropped because the file may never have been written.
smartjoin::~smartjoin() {
    if (!span.empty()) {
        std::error_code ignored;
        std::filesystem::remove(span, ignored);
    }
}

bool smartjoin::plan(renderjob const& asked, vekvideo::rational rate, std::int64_t frames,
                     std::int64_t shared) {
    job = asked;
    fps = rate;
    aframes = frames;
    overlap = shared;
    if (job.method == joinmethod::whole) {
        return false;
    }
    std::string reason;
    // The job's own demands are checked after make(), which reads the clips. A's size stands for
    // both, as make() refuses clips whose sizes differ.
    if (planned.make(job.from, job.to, job.out, fps, aframes, overlap, reason)) {
        AVCodecParameters const* a = planned.a.parameters();
        reason = askedotherwise(job, a->width, a->height);
    }
    if (!reason.empty()) {
        std::fprintf(stderr, "vek: encoding the whole join, as its clips cannot be copied: %s\n",
                     reason.c_str());
        return false;
    }
    std::filesystem::path const out(job.out);
    // For "dir/join.mp4" this gives "dir/.join.mp4.span.mkv".
    span = (out.parent_path() / ("." + out.filename().string() + ".span.mkv")).string();
    return true;
}

bool smartjoin::plansound(std::int64_t overlapstart, std::int64_t overlapend) {
    std::string reason;
    // A refusal here leaves the picture plan standing: only the sound is then encoded whole.
    soundcopied = soundplan.plan(job.from, job.to, overlapstart, overlapend, reason);
    if (!soundcopied) {
        std::fprintf(stderr,
                     "vek: encoding the join's whole sound, as its clips' sound cannot be "
                     "copied: %s\n",
                     reason.c_str());
    }
    return soundcopied;
}

bool smartjoin::splice(std::string& problem) {
    packetindex spanpackets;
    // With 100 frames in A, an overlap of 20, acut 75 and bcut 30, the span is frames [75, 110),
    // so 35.
    std::size_t const spanframes = std::size_t(endframe() - firstframe());
    // Each frame must have its own packet, or B's pictures, placed at endframe(), would not follow
    // straight on the span's.
    if (!spanpackets.read(span, fps, problem) || spanpackets.packets().size() != spanframes) {
        problem = "the encoded span cannot be read back: " + problem;
        return false;
    }
    soundpackets sound;
    // Copied sound is built from the clips' packets; otherwise the span's file already carries the
    // whole join's sound.
    if (!(soundcopied ? soundplan.make(sound, problem) : sound.read(span, problem))) {
        problem = "the join's sound cannot be made: " + problem;
        return false;
    }
    packetsplicer splicer;
    std::size_t const bpackets = planned.b.packets().size();
    // The runs go in by their first frame in the join: A's at 0, the span's at firstframe(), B's
    // from its packet bcut at endframe(). The first step that fails stops the rest.
    return splicer.open(job.out, *planned.a.parameters(), fps, planned.depth, sound, problem) &&
           splicer.copy(job.from, planned.a, 0, std::size_t(planned.acut), 0, problem) &&
           splicer.copy(span, spanpackets, 0, spanframes, firstframe(), problem) &&
           splicer.copy(job.to, planned.b, std::size_t(planned.bcut), bpackets, endframe(),
                        problem) &&
           splicer.finish(problem);
}

} // namespace vektool
