// Packets copied through libavformat.
#include "tools/vek/packetsplicer.h"

#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "tools/vek/avcparameters.h"
#include "tools/vek/filewrite.h"
#include "tools/vek/interruption.h"

namespace vektool {

namespace {

// Joins runs of video packets into one file without decoding them, weaving the sound packets in
// between. The calls go in the order open, copy for each run, finish: open creates the streams and
// writes the header, copy renumbers the frames of a run, and finish drains the sound, writes the
// trailer and commits the file. The record's decoded count runs on across runs and gives the
// decoding timestamps, while soundnext remembers how far the sound has got. Until finish has
// closed the file, destroying the splicer removes the partial one.
std::string avreason(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

// Opens a file for reading its packets; null when it cannot be read.
AVFormatContext* openinput(std::string const& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
        avformat_close_input(&format);
    }
    return format;
}

} // namespace

struct packetsplicer::record {
    std::string path;
    AVFormatContext* format = nullptr;
    AVStream* video = nullptr;
    AVStream* sound = nullptr;
    soundpackets const* soundsource = nullptr;
    std::size_t soundnext = 0; // the next sound packet to write
    AVRational frame{1, 25};   // one frame's length
    // How many frames the decoding timestamps are moved back, so that no packet is due for showing
    // before it is decoded.
    std::int64_t depth = 0;
    std::int64_t decoded = 0; // video packets written
    // Set once the partial file exists and cleared when finish has closed it; while set, the
    // destructor deletes that file.
    bool fileopen = false;

    ~record() {
        if (format != nullptr) {
            // After a good finish pb is already null, which avio_closep accepts. Otherwise the
            // file is closed here before it is removed below.
            avio_closep(&format->pb);
            avformat_free_context(format);
        }
        if (fileopen) {
            droppartial(path);
        }
    }

    void opensound(soundpackets const& track) {
        // Only the address is kept, so the track must outlive the last writesound. A track without
        // parameters gets no stream, and writesound then does nothing.
        soundsource = &track;
        if (track.parameters() == nullptr) {
            return;
        }
        sound = avformat_new_stream(format, nullptr);
        avcodec_parameters_copy(sound->codecpar, track.parameters());
        // The tag belongs to the source's container; zero lets the output format choose its own.
        sound->codecpar->codec_tag = 0;
        sound->time_base = AVRational{int(track.timebase().num), int(track.timebase().den)};
    }

    // Writes the sound packets that start before `time` (in units of `base`).
    bool writesound(std::int64_t time, AVRational base, std::string& problem) {
        if (sound == nullptr) {
            return true;
        }
        std::vector<AVPacket*> const& packets = soundsource->packets();
        AVRational const from{int(soundsource->timebase().num), int(soundsource->timebase().den)};
        // soundnext lives in the record, so each call goes on where the last one stopped and no
        // packet is written twice.
        for (; soundnext < packets.size() &&
               av_compare_ts(packets[soundnext]->dts, from, time, base) < 0;
             ++soundnext) {
            // av_interleaved_write_frame takes over the reference it is given, so it gets a clone
            // and the caller's track stays intact.
            AVPacket* packet = av_packet_clone(packets[soundnext]);
            // Writing the header may change a stream's time base, so the stream's present value is
            // used, not the one asked for in opensound.
            av_packet_rescale_ts(packet, from, sound->time_base);
            packet->stream_index = sound->index;
            int const result = av_interleaved_write_frame(format, packet);
            av_packet_free(&packet);
            if (result < 0) {
                problem = avreason(result);
                return false;
            }
        }
        return true;
    }

    // A copy of the packet led by the parameter sets.
    static AVPacket* ledby(std::vector<std::uint8_t> const& sets, AVPacket const& packet) {
        AVPacket* led = av_packet_alloc();
        if (av_new_packet(led, int(sets.size()) + packet.size) < 0) {
            av_packet_free(&led);
            return nullptr;
        }
        std::copy(sets.begin(), sets.end(), led->data);
        std::copy(packet.data, packet.data + packet.size, led->data + sets.size());
        // The timestamps are not carried over because write sets them; the flags are, so that a
        // keyframe stays marked as one.
        led->flags = packet.flags;
        return led;
    }

    bool write(AVPacket& packet, std::int64_t shown, std::string& problem) {
        // With a depth of 1, packets showing frames 0, 2, 1, 3 get decoding times -1, 0, 1, 2,
        // none later than the frame shown.
        std::int64_t const dts = decoded++ - depth;
        packet.pts = av_rescale_q(shown, frame, video->time_base);
        packet.dts = av_rescale_q(dts, frame, video->time_base);
        packet.duration = av_rescale_q(1, frame, video->time_base);
        packet.stream_index = video->index;
        // The byte position was that of the source file; -1 means unknown.
        packet.pos = -1;
        // Sound due before this packet goes in first, which keeps both streams advancing together
        // in the file.
        if (!writesound(dts, frame, problem)) {
            return false;
        }
        int const result = av_interleaved_write_frame(format, &packet);
        if (result < 0) {
            problem = avreason(result);
            return false;
        }
        return true;
    }
};

packetsplicer::packetsplicer() : m(new record) {}

packetsplicer::~packetsplicer() {
    delete m;
}

bool packetsplicer::open(std::string const& path, AVCodecParameters const& video,
                         vekvideo::rational fps, std::int64_t depth, soundpackets const& sound,
                         std::string& problem) {
    m->path = path;
    m->frame = AVRational{int(fps.den), int(fps.num)};
    m->depth = depth;
    // The container is chosen by the extension of the final path, although the bytes go to the
    // partial name.
    if (avformat_alloc_output_context2(&m->format, nullptr, nullptr, path.c_str()) < 0) {
        problem = "no container is known for this file";
        return false;
    }
    m->video = avformat_new_stream(m->format, nullptr);
    avcodec_parameters_copy(m->video->codecpar, &video);
    m->video->codecpar->codec_tag = 0;
    m->video->time_base = m->frame;
    m->video->avg_frame_rate = AVRational{int(fps.num), int(fps.den)};
    m->opensound(sound);
    int result = avio_open(&m->format->pb, partialname(path).c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
        problem = avreason(result);
        return false;
    }
    // Set before the header is written, so that a failure there still removes the partial file.
    m->fileopen = true;
    result = avformat_write_header(m->format, nullptr);
    if (result < 0) {
        problem = avreason(result);
        return false;
    }
    return true;
}

bool packetsplicer::copy(std::string const& source, packetindex const& index, std::size_t first,
                         std::size_t last, std::int64_t at, std::string& problem) {
    AVFormatContext* input = openinput(source);
    if (input == nullptr) {
        problem = "'" + source + "' cannot be read again";
        return false;
    }
    // The stream must be chosen just as packetindex::read chooses it, or the index would describe
    // other packets.
    int const stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVCodecParameters const* parameters = input->streams[stream]->codecpar;
    std::vector<std::uint8_t> const sets =
        avcparametersets(parameters->extradata, std::size_t(parameters->extradata_size));
    AVPacket* packet = av_packet_alloc();
    bool written = true;
    // Reading starts at the beginning of the source, and j counts video packets only, so it is the
    // decoding position used by the index.
    for (std::size_t j = 0; j < last && written && av_read_frame(input, packet) >= 0;) {
        if (packet->stream_index == stream) {
            if (j >= first) {
                // With first 48 and at 100, a packet showing source frame 50 shows frame 102 of
                // the output.
                std::int64_t const shown = index.packets()[j].shown - std::int64_t(first) + at;
                AVPacket* led = j == first ? record::ledby(sets, *packet) : nullptr;
                written = m->write(led != nullptr ? *led : *packet, shown, problem);
                av_packet_free(&led);
                // An interruption ends the copy with false and leaves problem as it was.
                written = written && !interruption::happened();
            }
            ++j;
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&input);
    return written;
}

bool packetsplicer::finish(std::string& problem) {
    // The limit is in whole seconds, about 68 years, so all the remaining sound is written.
    if (!m->fileopen || !m->writesound(INT32_MAX, AVRational{1, 1}, problem)) {
        return false;
    }
    int result = av_write_trailer(m->format);
    if (result >= 0) {
        // Closing flushes buffered bytes, so a late write error shows up before the file is
        // renamed.
        result = avio_closep(&m->format->pb);
    }
    if (result < 0) {
        problem = avreason(result);
        return false;
    }
    m->fileopen = false;
    return commitpartial(m->path, problem);
}

} // namespace vektool
