// Sound packets read through libavformat.
#include "tools/vek/soundpackets.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

namespace vektool {

// Fills one in-memory track in either of two ways: read() copies it out of a media file, while
// start() followed by add() builds it packet by packet. Both ways begin by clearing the record,
// which owns the parameters and each packet in its list. Pointers handed out by the getters
// therefore last only until the next read(), start() or destruction. Null parameters mark the
// absence of a track.
struct soundpackets::record {
    AVCodecParameters* parameters = nullptr;
    vekvideo::rational timebase{1, 1};
    std::vector<AVPacket*> packets;

    ~record() { clear(); }

    void clear() {
        // The FFmpeg free calls null the pointer they are given, so clearing twice does no harm;
        // the time base keeps its last value.
        avcodec_parameters_free(&parameters);
        for (AVPacket*& packet : packets) {
            av_packet_free(&packet);
        }
        packets.clear();
    }
};

soundpackets::soundpackets() : m(new record) {}

soundpackets::~soundpackets() {
    delete m;
}

bool soundpackets::read(std::string const& path, std::string& problem) {
    m->clear();
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
        // After a failed open the pointer is null, which this call accepts; after a failed probe
        // it closes the open file.
        avformat_close_input(&format);
        problem = "its sound cannot be read";
        return false;
    }
    int const stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream >= 0) {
        AVStream const* track = format->streams[stream];
        m->parameters = avcodec_parameters_alloc();
        avcodec_parameters_copy(m->parameters, track->codecpar);
        m->timebase = {track->time_base.num, track->time_base.den};
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream) {
                // The clone holds its own reference to the data, so it outlives the unref below.
                m->packets.push_back(av_packet_clone(packet));
            }
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return true;
}

void soundpackets::start(AVCodecParameters const& parameters, vekvideo::rational timebase) {
    m->clear();
    m->parameters = avcodec_parameters_alloc();
    avcodec_parameters_copy(m->parameters, &parameters);
    m->timebase = timebase;
}

void soundpackets::add(AVPacket const& packet, std::int64_t pts, std::int64_t duration) {
    AVPacket* copy = av_packet_clone(&packet);
    copy->pts = pts;
    copy->dts = pts;
    copy->duration = duration;
    // -1 means the byte position is unknown.
    copy->pos = -1;
    av_packet_free_side_data(copy);
    m->packets.push_back(copy);
}

AVCodecParameters const* soundpackets::parameters() const {
    return m->parameters;
}

vekvideo::rational soundpackets::timebase() const {
    return m->timebase;
}

std::vector<AVPacket*> const& soundpackets::packets() const {
    return m->packets;
}

std::int64_t soundpackets::skipped() const {
    if (m->packets.empty()) {
        return 0;
    }
    std::size_t size = 0;
    // The first four bytes of this side data are a little-endian count of samples to drop at the
    // start. add() strips side data, so a track built with it gives 0.
    std::uint8_t const* skip =
        av_packet_get_side_data(m->packets.front(), AV_PKT_DATA_SKIP_SAMPLES, &size);
    return skip != nullptr && size >= 4 ? std::int64_t(AV_RL32(skip)) : 0;
}

} // namespace vektool
