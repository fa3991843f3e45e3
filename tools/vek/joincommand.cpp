// `vek join`: its arguments and usage; the joining is the video half's.
#include "tools/vek/joincommand.h"

#include <cstdio>

#include "tools/vek/rendercommand.h"
#include "tools/vek/renderjob.h"
#include "tools/vek/videojoin.h"

namespace vektool {

// Handles the command line of the join. The arguments are parsed into a renderjob; a parse error
// or a request for help is answered here with the usage text, before the job is started. Otherwise
// the job goes to joinclips, whose result becomes the exit status.
std::string joinusage() {
    // The text starts as a std::string so that + can append defaulteffect, since two plain
    // literals cannot be added. Neighbouring literals are merged by the compiler before that,
    // which makes this three pieces: up to the opening quote, the effect's name, and the rest.
    return std::string(
               "usage: vek join A B [--effect EFFECT] [--duration S] --out FILE\n"
               "                [--size WxH] [--fit MODE] [--codec C] [--crf Q] [--threads N]\n"
               "                [--smart | --whole]\n"
               "\n"
               "Joins video clip A to video clip B: the whole of A, the transition EFFECT\n"
               "over the overlap (A's last S seconds under B's first S seconds), then the\n"
               "rest of B, into the video FILE (.mp4 .mkv .mov .webm or .avi), which\n"
               "appears only once it is complete. The video takes A's frame rate and B's\n"
               "frames are picked by time. When either clip has sound, so does the join:\n"
               "both tracks resampled to one rate in stereo and crossfaded over the\n"
               "overlap with equal power (AAC; Opus in .webm).\n"
               "\n"
               "  --effect EFFECT   an effect file (.vek) or the name of an installed\n"
               "                     effect; default \"") +
           defaulteffect +
           "\"\n"
           "  --duration S       the overlap in seconds; default 1\n"
           "  --size WxH         frame size in pixels; default clip A's size as shown\n"
           "  --fit MODE         fit (default), fill or stretch, for a clip of another shape\n"
           "  --codec C, --crf Q, --threads N\n"
           "                     as for vek render\n"
           "  --smart            copy the clips' pictures outside the transition as they\n"
           "                     are (the default when both clips are H.264 of the same\n"
           "                     size, format and tags, in .mp4 .mkv or .mov): only the\n"
           "                     pictures from the overlap (and the few before it that\n"
           "                     A's reordering needs) to B's first IDR picture after it\n"
           "                     are encoded again; otherwise a note says why and the\n"
           "                     whole join is encoded. Stereo AAC sound at one rate is\n"
           "                     copied likewise but for the AAC frames around the\n"
           "                     crossfade, B's moved by under half a frame to meet them;\n"
           "                     otherwise a note says why and the whole sound is encoded\n"
           "  --whole            encode the whole join\n"
           "\n"
           "Exit status: 0 done, 1 a file could not be read or written, 2 bad arguments,\n"
           "130 interrupted.\n";
}

int joincommand(std::vector<std::string> const& args) {
    renderjob job;
    std::string problem;
    // Parsing comes before the help test, so arguments that fail to parse give status 2 even when
    // help was asked for too. The reason is printed first, then the usage, both to standard error.
    if (!parsejoinjob(args, job, problem)) {
        std::fprintf(stderr, "vek join: %s\n%s", problem.c_str(), joinusage().c_str());
        return 2;
    }
    if (job.help) {
        // Help that was asked for is a normal result: standard output and status 0.
        std::fputs(joinusage().c_str(), stdout);
        return 0;
    }
    // Passed on unchanged, so joinclips has to keep to the statuses the usage text promises: 0, 1
    // or 130.
    return joinclips(job);
}

} // namespace vektool
