// The video half of a build without FFmpeg's libraries, which reads and writes pictures only: no
// file opens as a video, no video file is written and vek join says so, naming the file.
#include <cstdio>

#include "plugins/video/videodecoder.h"
#include "tools/vek/videojoin.h"
#include "tools/vek/videowriter.h"

namespace {

char const picturesonly[] =
    "this build of vek reads and writes pictures only (TGA, PNG and JPEG files), not video files";

} // namespace

namespace vekvideo {

// A decoder that knows no video format: nothing opens and nothing is ever decoded.
struct videodecoder::record {
    streaminfo info;
    std::string problem = picturesonly;
};

videodecoder::videodecoder() : m(new record) {}

videodecoder::~videodecoder() {
    delete m;
}

void videodecoder::setthreadcount(int) {}

bool videodecoder::open(std::string const&) {
    return false;
}

streaminfo const& videodecoder::getinfo() const {
    return m->info;
}

bool videodecoder::readframeat(std::int64_t, rational, vekutil::image&) {
    return false;
}

bool videodecoder::readframeat(std::int64_t, rational, unsigned char*, std::size_t) {
    return false;
}

std::int64_t videodecoder::getconcealedcount() const {
    return 0;
}

std::string const& videodecoder::problem() const {
    return m->problem;
}

} // namespace vekvideo

namespace vektool {

videowriter::videowriter() : m(nullptr) {}

videowriter::~videowriter() = default;

bool videowriter::open(videosettings const&, std::string& problem) {
    problem = picturesonly;
    return false;
}

bool videowriter::writeframe(vekutil::image const&, std::string& problem) {
    problem = picturesonly;
    return false;
}

bool videowriter::finish(std::string& problem) {
    problem = picturesonly;
    return false;
}

int joinclips(renderjob job) {
    std::fprintf(stderr, "vek: cannot write the video '%s': %s\n", job.out.c_str(), picturesonly);
    return 1;
}

} // namespace vektool
