// Packet facts read through libavformat.
#include "tools/vek/packetindex.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "tools/vek/avcparameters.h"

namespace vektool {

// Turns a file's video packets into frame numbers and answers where the stream can be cut. One
// pass over the file collects the packets in decoding order; their presentation times are then
// converted to frame numbers, which must come out as 0 to n - 1 with no gap or repeat. From these
// read builds the running maximum in shownbefore, which cutsat compares and the two cut searches
// rely on. The queries have meaning only after read has returned true.
struct packetindex::record {
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    std::vector<packetfacts> packets;
    std::vector<std::int64_t> shownbefore; // the largest frame shown before each position, + 1

    ~record() { avcodec_parameters_free(&parameters); }
};

packetindex::packetindex() : m(new record) {}

packetindex::~packetindex() {
    delete m;
}

bool packetindex::read(std::string const& path, vekvideo::rational fps, std::string& problem) {
    m->packets.clear();
    AVFormatContext* format = nullptr;
    // A failed open leaves format null, which avformat_close_input accepts, so one branch serves
    // both failures.
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
        avformat_close_input(&format);
        problem = "its packets cannot be read";
        return false;
    }
    int const stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) {
        avformat_close_input(&format);
        problem = "it has no video stream";
        return false;
    }
    AVRational const timebase = format->streams[stream]->time_base;
    avcodec_parameters_copy(m->parameters, format->streams[stream]->codecpar);
    std::vector<std::int64_t> times;
    AVPacket* packet = av_packet_alloc();
    bool timed = true;
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream) {
            timed = timed && packet->pts != AV_NOPTS_VALUE;
            times.push_back(packet->pts);
            packetfacts facts;
            facts.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
            // Containers may also flag H.264 pictures as keyframes when later packets refer back
            // past them, so the packet's own data decides.
            facts.idr = facts.key && m->parameters->codec_id == AV_CODEC_ID_H264 &&
                        avcidrpicture(packet->data, std::size_t(packet->size));
            m->packets.push_back(facts);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    if (!timed || times.empty()) {
        problem = "some of its frames carry no presentation time";
        return false;
    }
    std::int64_t const first = *std::min_element(times.begin(), times.end());
    // Time base ticks per frame: 25 fps with a time base of 1/12800 gives 12800 / 25 = 512, so a
    // packet 1024 ticks after the first shows frame 2.
    double const perframe = double(fps.den) * timebase.den / (double(fps.num) * timebase.num);
    std::vector<bool> seen(times.size());
    for (std::size_t j = 0; j < times.size(); ++j) {
        double const place = double(times[j] - first) / perframe;
        auto const shown = std::int64_t(std::llround(place));
        // With 512 ticks per frame, 5 ticks off (0.0098) passes and 6 (0.0117) fails. The range
        // test must come before seen is indexed.
        if (std::abs(place - double(shown)) > 0.01 || shown >= std::int64_t(times.size()) ||
            seen[std::size_t(shown)]) {
            problem = "its frames are not evenly spaced at its frame rate";
            return false;
        }
        seen[std::size_t(shown)] = true;
        m->packets[j].shown = shown;
    }
    // One entry more than there are packets: frames 0, 2, 1, 3 give 0, 1, 3, 3, 4, so the stream
    // cuts at 0, 1, 3 and 4 but not at 2.
    m->shownbefore.assign(1, 0);
    for (packetfacts const& p : m->packets) {
        m->shownbefore.push_back(std::max(m->shownbefore.back(), p.shown + 1));
    }
    return true;
}

AVCodecParameters const* packetindex::parameters() const {
    return m->parameters;
}

std::vector<packetfacts> const& packetindex::packets() const {
    return m->packets;
}

bool packetindex::cutsat(std::size_t j) const {
    // Frame numbers are distinct, so j packets whose largest frame is j - 1 must show exactly
    // frames 0 to j - 1.
    return j < m->shownbefore.size() && m->shownbefore[j] == std::int64_t(j);
}

std::size_t packetindex::lastcut(std::size_t limit) const {
    for (std::size_t j = std::min(limit, m->packets.size()); j > 0; --j) {
        if (cutsat(j)) {
            return j;
        }
    }
    // The start is always a cut, so 0 also stands for "no later one found".
    return 0;
}

std::size_t packetindex::firstidrcut(std::size_t from) const {
    for (std::size_t j = from; j < m->packets.size(); ++j) {
        if (m->packets[j].idr && cutsat(j)) {
            return j;
        }
    }
    return m->packets.size();
}

std::int64_t packetindex::reorderdepth(std::size_t first, std::size_t last) const {
    std::int64_t depth = 0;
    for (std::size_t j = first; j < last; ++j) {
        // For frames 0, 2, 1, 3 the differences are 0, -1, 1, 0, so the depth is 1.
        depth = std::max(depth, std::int64_t(j) - m->packets[j].shown);
    }
    return depth;
}

} // namespace vektool
