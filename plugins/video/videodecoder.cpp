// Video files decoded frame by frame through FFmpeg's libraries into BGRA pictures.
#include "plugins/video/videodecoder.h"

#include <utility>

namespace vekvideo {

struct videodecoder::record {
    int threadcount = 0;
    streaminfo info;
    std::string problem = "nothing is open";
};

videodecoder::videodecoder() : m(new record) {}

videodecoder::~videodecoder() {
    delete m;
}

videodecoder::videodecoder(videodecoder&& other) noexcept : m(std::exchange(other.m, new record)) {}

videodecoder& videodecoder::operator=(videodecoder&& other) noexcept {
    std::swap(m, other.m);
    return *this;
}

void videodecoder::setthreadcount(int count) {
    m->threadcount = count;
}

bool videodecoder::open(std::string const&) {
    return false;
}

void videodecoder::close() {}

bool videodecoder::isopen() const {
    return false;
}

streaminfo const& videodecoder::getinfo() const {
    return m->info;
}

bool videodecoder::readframe(std::int64_t, vekutil::image&) {
    return false;
}

bool videodecoder::readframe(std::int64_t, unsigned char*, std::size_t) {
    return false;
}

bool videodecoder::readframeat(std::int64_t, rational, vekutil::image&) {
    return false;
}

bool videodecoder::readframeat(std::int64_t, rational, unsigned char*, std::size_t) {
    return false;
}

bool videodecoder::readframeattime(double, vekutil::image&) {
    return false;
}

std::int64_t videodecoder::getdeliveredpicture() const {
    return -1;
}

double videodecoder::getdeliveredtime() const {
    return -1.0;
}

std::int64_t videodecoder::getconcealedcount() const {
    return 0;
}

std::int64_t videodecoder::getdecodedcount() const {
    return 0;
}

std::string const& videodecoder::problem() const {
    return m->problem;
}

} // namespace vekvideo
