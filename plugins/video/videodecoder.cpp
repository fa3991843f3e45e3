// Video files decoded frame by frame through FFmpeg's libraries into BGRA pictures.
#include "plugins/video/videodecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "plugins/video/bgraconverter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

namespace vekvideo {

namespace {

// Pictures further ahead than this are reached by a seek when a keyframe lies between.
constexpr std::int64_t decodeaheadlimit = 16;

// Decodes a video file through FFmpeg and hands out single pictures as BGRA. Opening reads all
// packets of the video stream once, to build a sorted list of presentation times and a list of
// keyframes; a picture's number is its index in that list of times. A read turns a clock position
// into such a number with pictureat, and deliver then decodes forward or seeks to a keyframe
// first, and converts the result. All state sits in the record: a failure while opening empties
// it, while a failed read leaves the file open and just sets the problem text.
struct formatcloser {
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct codeccloser {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct packetfreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct framefreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

using formatpointer = std::unique_ptr<AVFormatContext, formatcloser>;
using codecpointer = std::unique_ptr<AVCodecContext, codeccloser>;
using packetpointer = std::unique_ptr<AVPacket, packetfreer>;
using framepointer = std::unique_ptr<AVFrame, framefreer>;

// FFmpeg's libraries, once for the process: silent, and refusing any one allocation above
// largestallocation, since demuxers size their tables by what a header claims.
void preparelibraries() {
    static std::once_flag once;
    // Both settings are global to the process, so they also hold for other code in it that uses
    // these libraries.
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_QUIET);
        av_max_alloc(largestallocation);
    });
}

// Checks the upper limit alone; zero and negative sizes pass and are dealt with by the callers
// that need a real size.
bool oversized(int width, int height) {
    return width > maxpictureside || height > maxpictureside;
}

std::string sizetext(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

std::string oversizedproblem(int width, int height) {
    return "it claims a picture of " + sizetext(width, height) + ", larger than " +
           std::to_string(maxpictureside) + " on a side";
}

// Refuses, before the decoder allocates it, any picture larger than the limit on a side.
int boundedbuffer(AVCodecContext* codec, AVFrame* frame, int flags) {
    // The coded size can be larger than the shown one, so both are checked. The error makes the
    // decoding call fail, which nextpicture counts and passes over.
    if (oversized(frame->width, frame->height) ||
        oversized(codec->coded_width, codec->coded_height)) {
        return AVERROR(EINVAL);
    }
    return avcodec_default_get_buffer2(codec, frame, flags);
}

// The caller owns the dictionary and must free it, also after FFmpeg has taken entries out of it.
// A thread count of 0 lets FFmpeg choose.
AVDictionary* decoderoptions(int threadcount, std::int64_t maxpixels) {
    AVDictionary* options = nullptr;
    av_dict_set_int(&options, "max_pixels", maxpixels, 0);
    av_dict_set_int(&options, "threads", threadcount, 0);
    return options;
}

int clockwiserotation(AVStream const& stream) {
    std::size_t size = 0;
    uint8_t const* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix == nullptr || size < 9 * sizeof(int32_t)) {
        return 0;
    }
    // FFmpeg gives counterclockwise degrees, or NaN for a matrix that cannot be inverted. The sign
    // is turned and the angle rounded to quarters: 90 gives -1, which wraps to 3, so 270
    // clockwise.
    double const counterclockwise =
        av_display_rotation_get(reinterpret_cast<int32_t const*>(matrix));
    if (std::isnan(counterclockwise)) {
        return 0;
    }
    long const quarters = std::lround(-counterclockwise / 90.0);
    return int(((quarters % 4) + 4) % 4) * 90;
}

// The number held in a field of enumeration type: files may put any number there, which no
// enumerator names.
template <typename enumeration> int rawvalue(enumeration const& field) {
    static_assert(sizeof(enumeration) == sizeof(int));
    // Copying the bytes avoids loading a value outside the enumeration's range through its own
    // type, which is undefined behaviour.
    int value = 0;
    std::memcpy(&value, &field, sizeof value);
    return value;
}

// FFmpeg's two letters name the field coded first and the field displayed first. The second one
// decides here, so BT counts as top first.
fieldorder fieldsof(int order) {
    switch (order) {
    case AV_FIELD_PROGRESSIVE:
        return fieldorder::progressive;
    case AV_FIELD_TT:
    case AV_FIELD_BT:
        return fieldorder::topfirst;
    case AV_FIELD_BB:
    case AV_FIELD_TB:
        return fieldorder::bottomfirst;
    default:
        return fieldorder::unknown;
    }
}

// A stream that does not name its matrix is judged by its height: 720 rows give BT.709, 576 rows
// BT.601.
colormatrix matrixof(int space, int height) {
    switch (space) {
    case AVCOL_SPC_BT709:
        return colormatrix::bt709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_FCC:
    case AVCOL_SPC_SMPTE240M:
        return colormatrix::bt601;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return colormatrix::bt2020;
    default:
        return height > 576 ? colormatrix::bt709 : colormatrix::bt601;
    }
}

// The YUVJ formats mean full range by themselves, whatever the range field says. Other formats are
// limited unless marked full.
colorrange rangeof(int range, int format) {
    if (range == AVCOL_RANGE_JPEG) {
        return colorrange::full;
    }
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
        return colorrange::full;
    default:
        return colorrange::limited;
    }
}

// Brings a fraction to lowest terms within 32 bits, approximating if it does not fit: 50000/2000
// becomes 25/1. The denominator is never 0, so results can be divided by it.
rational reduced(std::int64_t num, std::int64_t den) {
    int outnum = 0;
    int outden = 1;
    av_reduce(&outnum, &outden, num, den, INT32_MAX);
    return {outnum, outden == 0 ? 1 : outden};
}

// FFmpeg writes an unknown rate or aspect as 0/1, which fails here.
bool isvalid(AVRational value) {
    return value.num > 0 && value.den > 0;
}

// A keyframe packet, where decoding can start.
struct keyframe {
    std::int64_t time = 0;    // presentation
    std::int64_t decode = 0;  // the timestamp a seek is given
    std::int64_t picture = 0; // its place in decoding order (the picture it shows, untimed)
};

// What the index keeps of a packet of the video stream.
struct storedpacket {
    // Both timestamps may be AV_NOPTS_VALUE; placepictures works out a time for packets without
    // one.
    std::int64_t pts = 0;
    std::int64_t dts = 0;
    std::int64_t duration = 0;
    bool key = false;
};

} // namespace

// The cast comes first, so that the product is computed in 64 bits.
constexpr std::int64_t largestarea = std::int64_t(maxpictureside) * maxpictureside;

// All state of one decoder. Once opened, times and keyframes are not empty, and shownpicture and
// aheadpicture are -1 while the frame they belong to holds nothing. The thread count and the pixel
// limit are settings and outlive a reset.
struct videodecoder::record {
    int threadcount = 0;
    std::int64_t maxpixels = largestarea;
    streaminfo info;
    std::string problem = "nothing is open";

    formatpointer format;
    codecpointer codec;
    packetpointer packet;
    framepointer received;
    framepointer shown; // the picture last decoded up to the wanted one
    framepointer ahead; // a picture decoded past a wanted one that never came
    std::unique_ptr<bgraconverter> converter;
    int stream = -1;
    // Holds no duplicates: packets with equal times share one picture number.
    std::vector<std::int64_t> times; // presentation times of the stored pictures, sorted
    std::vector<keyframe> keyframes; // sorted by presentation time
    // How long the last picture is shown, in timebase units; it completes the duration.
    std::int64_t lastduration = 0;
    // Streams whose packets do not say when they are shown (AVI) are taken as evenly spaced,
    // spacing timebase units apart, their pictures numbered in the order they come out of the
    // decoder from the keyframe sought to (nextuntimed); in other streams a picture without a
    // time of its own counts on from the one before.
    bool untimed = false;
    // Streams where only some packets say when they are shown (MPEG program streams) give no
    // usable times right after a seek: they are decoded again from their start instead.
    bool mixed = false;
    std::int64_t spacing = 0;
    std::int64_t nextuntimed = 0;
    std::int64_t shownpicture = -1;
    std::int64_t aheadpicture = -1;
    bool draining = false; // the demuxer reached the end; the decoder is being emptied
    bool finished = false; // the decoder gave its last picture
    // The number of the picture last handed out, which can be lower than the one asked for when
    // that one could not be decoded.
    std::int64_t delivered = -1;
    // Adds up pictures flagged as damaged, failed decoder calls and wanted pictures that never
    // came.
    std::int64_t concealed = 0;
    // Counts packets given to the decoder, so packets decoded again after a seek count again.
    std::int64_t decoded = 0;

    // Releases the codec before the demuxer and brings every field of the open file back to its
    // first value. The problem text is left to the caller.
    void reset() {
        converter.reset();
        shown.reset();
        ahead.reset();
        received.reset();
        packet.reset();
        codec.reset();
        format.reset();
        stream = -1;
        times.clear();
        keyframes.clear();
        lastduration = spacing = nextuntimed = 0;
        untimed = mixed = false;
        shownpicture = aheadpicture = delivered = -1;
        draining = finished = false;
        concealed = decoded = 0;
        info = streaminfo{};
    }

    // True, the object failed with what is wrong, for a claimed picture size beyond the limits.
    bool toolarge(int width, int height) {
        if (oversized(width, height)) {
            fail(oversizedproblem(width, height));
            return true;
        }
        // With the default limit no positive size gets refused here, since two sides within the
        // limit cannot exceed largestarea; it matters once setmaxpixels has lowered it.
        if (std::int64_t(width) * height > maxpixels) {
            fail("it claims a picture of " + sizetext(width, height) + ", more than " +
                 std::to_string(maxpixels) + " pixels");
            return true;
        }
        return false;
    }

    // Returns false so that callers can return its result directly. The text comes by value
    // because it may be built from data that reset is about to free.
    bool fail(std::string text) {
        reset();
        problem = std::move(text);
        return false;
    }

    bool openformat(std::string const& path);
    bool checkstream();
    bool indexpictures();
    void placepictures(std::vector<storedpacket> const& packets);
    bool opencodec();
    void describe();
    bool rewind();
    bool seekbefore(std::int64_t picture);
    bool decodeuntil(std::int64_t picture);
    int nextpicture(AVFrame* into);
    std::int64_t picturenumber(std::int64_t time) const;
    std::int64_t pictureat(long double seconds) const;
    bool deliver(std::int64_t picture, unsigned char* bgra, std::size_t stride);
};

bool videodecoder::record::openformat(std::string const& path) {
    std::error_code error;
    // Asking for the size first gives missing and empty files messages of their own, before FFmpeg
    // sees the path.
    auto const size = std::filesystem::file_size(path, error);
    if (error) {
        return fail("the file cannot be found or read");
    }
    if (size == 0) {
        return fail("the file is empty");
    }
    AVFormatContext* opened = nullptr;
    int const result = avformat_open_input(&opened, path.c_str(), nullptr, nullptr);
    // The cap set in preparelibraries makes a table of absurd size fail as if memory had run out.
    if (result == AVERROR(ENOMEM)) {
        return fail("it is damaged: its headers ask for more memory than any video needs");
    }
    // FFmpeg has already freed its context at this point, so there is nothing to close. The start
    // of the file is probed again, just to choose between a damaged video and something else.
    if (result < 0) {
        AVProbeData probe{};
        // The probe may read past the data, so zeroed padding follows it. A file of 100 bytes gets
        // a buffer of 100 plus the padding, and buf_size leaves the padding out.
        std::vector<unsigned char> start(std::min<std::uintmax_t>(size, 4096) +
                                         AVPROBE_PADDING_SIZE);
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) {
            return fail("the file cannot be read");
        }
        probe.buf_size =
            int(std::fread(start.data(), 1, start.size() - AVPROBE_PADDING_SIZE, file));
        std::fclose(file);
        probe.buf = start.data();
        probe.filename = "";
        int score = 0;
        AVInputFormat const* guess = av_probe_input_format2(&probe, 1, &score);
        if (guess != nullptr) {
            return fail(std::string("it is truncated or damaged: it starts as a ") +
                        guess->long_name + " file but cannot be read as one");
        }
        return fail("it is not a video file");
    }
    // From here on the record owns the context, so the failure below closes it too.
    format.reset(opened);
    std::string const demuxer = format->iformat->name;
    // FFmpeg opens single images through these demuxers, png_pipe for example.
    if (demuxer == "image2" || demuxer.ends_with("_pipe")) {
        return fail("it is a still picture, not a video");
    }
    return true;
}

bool videodecoder::record::checkstream() {
    // Formats without a header find their streams while the stream facts are probed.
    stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream >= 0) {
        AVCodecParameters const* parameters = format->streams[stream]->codecpar;
        // Checked before the probing below, which may open a decoder for the claimed size.
        if (toolarge(parameters->width, parameters->height)) {
            return false;
        }
    }
    // FFmpeg expects one dictionary for each stream known so far. Each carries the pixel limit and
    // a single thread.
    std::vector<AVDictionary*> options(std::max(format->nb_streams, 1u), nullptr);
    for (auto& streamoptions : options) {
        streamoptions = decoderoptions(1, maxpixels);
    }
    int const result = avformat_find_stream_info(format.get(), options.data());
    // FFmpeg leaves the entries it did not use in the dictionaries, so they still have to be
    // freed.
    for (auto& streamoptions : options) {
        av_dict_free(&streamoptions);
    }
    // Looked up again, as probing can add streams and fill in sizes; the size check below is
    // repeated for the same reason.
    stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) {
        return fail("it has no video stream");
    }
    AVCodecParameters const* parameters = format->streams[stream]->codecpar;
    if (toolarge(parameters->width, parameters->height)) {
        return false;
    }
    // A probing error is let pass when the size is known all the same.
    if (result < 0 && (parameters->width <= 0 || parameters->height <= 0)) {
        return fail("it is truncated or damaged: its video stream cannot be read");
    }
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        // The demuxer can then drop the packets of audio and other streams instead of returning
        // them.
        format->streams[i]->discard = int(i) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    return true;
}

// Reads the file to its end, keeping the times and flags of the video packets but not their data.
// This leaves the demuxer at the end, so a seek must follow before anything can be decoded.
bool videodecoder::record::indexpictures() {
    AVStream const* video = format->streams[stream];
    packetpointer reading(av_packet_alloc());
    if (!reading) {
        return fail("there is not enough memory to read it");
    }
    std::vector<storedpacket> packets;
    int result = 0;
    while ((result = av_read_frame(format.get(), reading.get())) >= 0) {
        if (reading->stream_index == stream) {
            packets.push_back({reading->pts, reading->dts, reading->duration,
                               (reading->flags & AV_PKT_FLAG_KEY) != 0});
        }
        av_packet_unref(reading.get());
    }
    // Any other code means that reading broke off before the end of the file.
    if (result != AVERROR_EOF) {
        return fail("it is truncated or damaged: reading stops after " +
                    std::to_string(packets.size()) + " frames");
    }
    if (packets.empty()) {
        return fail("it holds no video frames");
    }
    // Only these containers count their frames exactly in their header.
    bool const counted = std::string(format->iformat->name).find("mp4") != std::string::npos;
    // A header that promises 300 frames over 280 packets gives "280 of its 300".
    if (counted && video->nb_frames > std::int64_t(packets.size())) {
        return fail("it is truncated: " + std::to_string(packets.size()) + " of its " +
                    std::to_string(video->nb_frames) + " frames are there");
    }
    // seekbefore falls back on the first keyframe, so the list must not be empty.
    if (std::none_of(packets.begin(), packets.end(), [](storedpacket const& p) { return p.key; })) {
        return fail("it is damaged: its video has no keyframe to start decoding at");
    }
    placepictures(packets);
    return true;
}

// The presentation times of the packets, read in decoding order. Where some packets leave
// theirs out (MPEG program streams, AVI with B-frames), those are reference pictures, each
// shown when the next reference (a packet without a time, or shown later than decoded) is
// decoded; where all do, the pictures are evenly spaced and counted
// in the order the decoder gives them.
void videodecoder::record::placepictures(std::vector<storedpacket> const& packets) {
    AVStream const* video = format->streams[stream];
    std::size_t const count = packets.size();
    bool const alltimed = std::all_of(packets.begin(), packets.end(), [](storedpacket const& p) {
        return p.pts != AV_NOPTS_VALUE;
    });
    untimed = std::none_of(packets.begin(), packets.end(),
                           [](storedpacket const& p) { return p.pts != AV_NOPTS_VALUE; });
    mixed = !alltimed && !untimed;
    std::int64_t firstdecode = INT64_MAX;
    std::int64_t lastdecode = INT64_MIN;
    for (storedpacket const& p : packets) {
        if (p.dts != AV_NOPTS_VALUE) {
            firstdecode = std::min(firstdecode, p.dts);
            lastdecode = std::max(lastdecode, p.dts);
        }
    }
    if (count > 1 && lastdecode > firstdecode) {
        // The average step between decoding times: five packets from 0 to 4000 give 1000.
        spacing = (lastdecode - firstdecode) / std::int64_t(count - 1);
    }
    if (spacing <= 0) {
        AVRational const rate =
            isvalid(video->r_frame_rate) ? video->r_frame_rate : AVRational{25, 1};
        // Without usable decoding times the frame rate gives the step: 25 pictures a second in a
        // 1/90000 time base make 3600.
        spacing = std::max<std::int64_t>(1, av_rescale_q(1, av_inv_q(rate), video->time_base));
    }
    std::int64_t const start = firstdecode == INT64_MAX ? 0 : firstdecode;
    std::vector<std::int64_t> placed(count);
    std::int64_t expected = start;
    for (std::size_t i = 0; i < count; ++i) {
        storedpacket const& p = packets[i];
        // A packet without a decoding time is put one spacing after the packet before it.
        std::int64_t const decode = p.dts != AV_NOPTS_VALUE ? p.dts : expected;
        expected = decode + spacing;
        if (untimed) {
            placed[i] = start + std::int64_t(i) * spacing;
        } else if (p.pts != AV_NOPTS_VALUE) {
            placed[i] = p.pts;
        } else {
            // Say this packet is decoded at 3, and two pictures shown as decoded follow at 4 and
            // 5. If the next reference is decoded at 6, this one is shown at 6. If the stream ends
            // there instead, it gets 5 plus the spacing.
            std::size_t next = i + 1;
            std::int64_t after = decode;
            // Pictures shown as they are decoded lie between; the next reference is not one.
            for (; next < count && packets[next].pts != AV_NOPTS_VALUE &&
                   packets[next].pts == packets[next].dts;
                 ++next) {
                after = std::max(after, packets[next].pts);
            }
            placed[i] = next < count && packets[next].dts != AV_NOPTS_VALUE ? packets[next].dts
                                                                            : after + spacing;
        }
    }
    times = placed;
    std::sort(times.begin(), times.end());
    // The binary searches need sorted times, and counting by index needs them to be distinct.
    times.erase(std::unique(times.begin(), times.end()), times.end());
    // With B-frames the picture shown last need not be the last packet, so it is looked up by its
    // time.
    std::size_t const last =
        std::size_t(std::max_element(placed.begin(), placed.end()) - placed.begin());
    lastduration = alltimed && packets[last].duration > 0 ? packets[last].duration : spacing;
    for (std::size_t i = 0; i < count; ++i) {
        if (packets[i].key) {
            std::int64_t const decode =
                packets[i].dts != AV_NOPTS_VALUE ? packets[i].dts : placed[i];
            // The index in decoding order is where the count of an untimed stream resumes after a
            // seek to this keyframe.
            keyframes.push_back({placed[i], decode, std::int64_t(i)});
        }
    }
    std::sort(keyframes.begin(), keyframes.end(),
              [](keyframe const& a, keyframe const& b) { return a.time < b.time; });
}

bool videodecoder::record::opencodec() {
    AVCodecParameters const* parameters = format->streams[stream]->codecpar;
    AVCodec const* decoder = avcodec_find_decoder(parameters->codec_id);
    std::string const codecname = avcodec_get_name(parameters->codec_id);
    if (decoder == nullptr) {
        return fail("its video codec (" + codecname + ") cannot be decoded");
    }
    codec.reset(avcodec_alloc_context3(decoder));
    packet.reset(av_packet_alloc());
    received.reset(av_frame_alloc());
    shown.reset(av_frame_alloc());
    ahead.reset(av_frame_alloc());
    // A single check covers all the allocations, since fail releases whichever succeeded.
    if (!codec || !packet || !received || !shown || !ahead ||
        avcodec_parameters_to_context(codec.get(), parameters) < 0) {
        return fail("there is not enough memory to decode it");
    }
    codec->pkt_timebase = format->streams[stream]->time_base;
    // Must be set before the codec is opened, as must the options with the pixel limit.
    codec->get_buffer2 = boundedbuffer;
    AVDictionary* options = decoderoptions(threadcount, maxpixels);
    int const result = avcodec_open2(codec.get(), decoder, &options);
    av_dict_free(&options);
    if (result < 0) {
        return fail("its video codec (" + codecname + ") cannot be decoded");
    }
    return true;
}

// Fills info from the stream's parameters and the index, so placepictures must have run:
// times.front() needs at least one entry. From here on the frame rate is positive, which the clock
// calculations divide by.
void videodecoder::record::describe() {
    AVStream const* video = format->streams[stream];
    AVCodecParameters const* parameters = video->codecpar;
    info.codedwidth = parameters->width;
    info.codedheight = parameters->height;
    info.rotation = clockwiserotation(*video);
    bool const turned = info.rotation == 90 || info.rotation == 270;
    info.width = turned ? info.codedheight : info.codedwidth;
    info.height = turned ? info.codedwidth : info.codedheight;
    AVRational aspect =
        av_guess_sample_aspect_ratio(format.get(), format->streams[stream], nullptr);
    if (!isvalid(aspect)) {
        aspect = {1, 1};
    }
    // A quarter turn swaps the pixel's sides as well, so 4:3 becomes 3:4.
    info.sampleaspect = turned ? reduced(aspect.den, aspect.num) : reduced(aspect.num, aspect.den);
    info.timebase = reduced(video->time_base.num, video->time_base.den);

    std::int64_t const first = times.front();
    std::int64_t const last = times.back();
    AVRational rate = video->avg_frame_rate;
    if (untimed) {
        // Evenly spaced pictures define their own rate: a spacing of 1 in a 1/25 time base gives
        // 25 a second.
        rate = av_inv_q(av_mul_q(AVRational{int(std::min<std::int64_t>(spacing, INT32_MAX)), 1},
                                 video->time_base));
    }
    if (!isvalid(rate)) {
        rate = video->r_frame_rate;
    }
    if (!isvalid(rate) && times.size() > 1) {
        AVRational const span = av_mul_q(
            AVRational{int(std::min<std::int64_t>(last - first, INT32_MAX)), 1}, video->time_base);
        // The average rate of the index: 101 pictures whose first and last are 4 seconds apart
        // give 25.
        rate = av_div_q(AVRational{int(times.size() - 1), 1}, span);
    }
    if (!isvalid(rate)) {
        rate = {25, 1};
    }
    info.framerate = reduced(rate.num, rate.den);
    long double const tick = (long double)(video->time_base.num) / video->time_base.den;
    long double const period = (long double)(rate.den) / rate.num;
    long double lastspan = lastduration > 0 ? lastduration * tick : period;
    // The last picture's own span is added: 250 pictures at 25 a second start over 9.96 seconds
    // and last 10.
    info.duration = double((last - first) * tick + lastspan);
    // Counts ticks of the frame clock, whereas picturecount counts stored pictures; the two differ
    // where the rate varies.
    info.framecount = std::max<std::int64_t>(1, std::llround(info.duration / period));
    info.picturecount = std::int64_t(times.size());
    info.firsttimestamp = first;
    info.variablerate = false;
    for (std::size_t i = 1; i < times.size(); ++i) {
        long double const gap = (times[i] - times[i - 1]) * tick;
        // Allows one timebase tick or 2 percent of the period, whichever is more. At 29.97 a
        // second in a millisecond time base, gaps of 33 and 34 around 33.37 still count as
        // constant.
        if (std::fabs(gap - period) > std::max(tick, period / 50)) {
            info.variablerate = true;
            break;
        }
    }
    info.fields = fieldsof(rawvalue(parameters->field_order));
    info.matrix = matrixof(rawvalue(parameters->color_space), info.codedheight);
    info.range = rangeof(rawvalue(parameters->color_range), parameters->format);
    info.codecname = avcodec_get_name(parameters->codec_id);
}

// The last picture that starts at or before the time: with times 0, 40 and 80, a time of 50 gives
// 1. Earlier times give 0.
std::int64_t videodecoder::record::picturenumber(std::int64_t time) const {
    auto const after = std::upper_bound(times.begin(), times.end(), time);
    return after == times.begin() ? 0 : std::int64_t(after - times.begin()) - 1;
}

// Maps seconds after the first picture to a picture number, clamped to the first and last one.
std::int64_t videodecoder::record::pictureat(long double seconds) const {
    AVRational const base = format->streams[stream]->time_base;
    long double const period = (long double)(info.framerate.den) / info.framerate.num;
    // Half a frame is added so that rounding in the clock does not select the neighbour. At 25 a
    // second with times 0, 40 and 80 ms, 0.04 s gives a limit of 60 ms and so picture 1.
    long double const limit = (seconds + period / 2) * base.den / base.num;
    // The last picture that starts before the limit.
    auto const from = std::lower_bound(times.begin(), times.end(), limit,
                                       [&](std::int64_t time, long double bound) {
                                           return (long double)(time - times.front()) < bound;
                                       });
    return from == times.begin() ? 0 : std::int64_t(from - times.begin()) - 1;
}

bool videodecoder::record::rewind() {
    return seekbefore(0);
}

// Moves the demuxer to the last keyframe shown at or before the picture and empties everything
// decoded so far. It decodes nothing itself; decodeuntil has to follow.
bool videodecoder::record::seekbefore(std::int64_t picture) {
    std::int64_t const time = times[std::size_t(picture)];
    auto key = std::upper_bound(keyframes.begin(), keyframes.end(), time,
                                [](std::int64_t t, keyframe const& k) { return t < k.time; });
    keyframe const& start = key == keyframes.begin() || mixed ? keyframes.front() : *std::prev(key);
    std::int64_t const target = start.decode;
    nextuntimed = start.picture;
    // Drops the pictures still inside the decoder, which belong to the old position, and lets it
    // accept packets again after it was drained.
    avcodec_flush_buffers(codec.get());
    draining = finished = false;
    shownpicture = aheadpicture = -1;
    av_frame_unref(shown.get());
    av_frame_unref(ahead.get());
    if (av_seek_frame(format.get(), stream, target, AVSEEK_FLAG_BACKWARD) >= 0) {
        return true;
    }
    // Demuxers that cannot seek to the timestamp are sent to the start of the file, by any frame
    // or by range.
    return av_seek_frame(format.get(), stream, INT64_MIN, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) >=
               0 ||
           avformat_seek_file(format.get(), stream, INT64_MIN, INT64_MIN, INT64_MIN, 0) >= 0;
}

// Decodes the next picture into into: 0 when one came, AVERROR_EOF at the end.
int videodecoder::record::nextpicture(AVFrame* into) {
    while (!finished) {
        int result = avcodec_receive_frame(codec.get(), into);
        if (result >= 0) {
            if ((into->flags & AV_FRAME_FLAG_CORRUPT) != 0 || into->decode_error_flags != 0) {
                ++concealed;
            }
            return 0;
        }
        if (result == AVERROR_EOF) {
            finished = true;
            break;
        }
        // A damaged picture is counted and the loop goes on with the next one, so one error does
        // not end the video.
        if (result != AVERROR(EAGAIN)) {
            ++concealed;
            continue;
        }
        // A drained decoder gets no more packets, so its asking for more is taken as the end;
        // otherwise the loop would not stop.
        if (draining) {
            finished = true;
            break;
        }
        result = av_read_frame(format.get(), packet.get());
        // A read error is handled like the end of the file: the empty packet makes the decoder
        // give out the pictures it still holds.
        if (result < 0) {
            draining = true;
            avcodec_send_packet(codec.get(), nullptr);
            continue;
        }
        if (packet->stream_index == stream) {
            ++decoded;
            if (avcodec_send_packet(codec.get(), packet.get()) < 0) {
                ++concealed;
            }
        }
        av_packet_unref(packet.get());
    }
    return AVERROR_EOF;
}

// Decodes forward until shown holds the wanted picture, or the last one before it when the
// wanted one never comes.
bool videodecoder::record::decodeuntil(std::int64_t picture) {
    // The picture set aside earlier has come due and is the next one to show. A move needs an
    // empty target, hence the unref before it.
    if (aheadpicture >= 0 && aheadpicture <= picture) {
        av_frame_unref(shown.get());
        av_frame_move_ref(shown.get(), ahead.get());
        shownpicture = aheadpicture;
        aheadpicture = -1;
    }
    // The wanted picture falls in a gap: with 4 shown and 7 set aside, asking for 5 or 6 keeps 4.
    if (aheadpicture > picture && shownpicture >= 0) {
        return true;
    }
    while (shownpicture < picture) {
        if (nextpicture(received.get()) < 0) {
            // At the end of the stream the last picture decoded stands in for the wanted one, if
            // there is any.
            return shownpicture >= 0;
        }
        bool const timed = received->pts != AV_NOPTS_VALUE;
        // A picture without a time counts on from the one before; the first after a seek has
        // none to count from unless the whole stream is counted so or decoding began at its
        // start.
        bool const fromstart = nextuntimed == 0;
        if (!untimed && !timed && shownpicture < 0 && !fromstart) {
            continue;
        }
        std::int64_t const number = untimed ? nextuntimed++
                                    : timed ? picturenumber(received->pts)
                                            : shownpicture + 1;
        // Pictures shown before the one held (those that lead a keyframe sought to) are past.
        if (number <= shownpicture) {
            continue;
        }
        // With 4 shown and 5 wanted, a decoder that gives 6 has lost 5. Picture 6 is kept for
        // later and 4 stays shown. Right after a seek nothing is shown, so such a picture is taken
        // as it is and deliver notices.
        if (number > picture && shownpicture >= 0) {
            ++concealed;
            av_frame_unref(ahead.get());
            av_frame_move_ref(ahead.get(), received.get());
            aheadpicture = number;
            return true;
        }
        av_frame_unref(shown.get());
        av_frame_move_ref(shown.get(), received.get());
        shownpicture = number;
    }
    return true;
}

bool videodecoder::record::deliver(std::int64_t picture, unsigned char* bgra, std::size_t stride) {
    if (!format) {
        problem = "nothing is open";
        return false;
    }
    // The width here is the one after rotation, as that is what gets written.
    if (stride < std::size_t(info.width) * 4) {
        problem = "the picture's rows are too short for the frame";
        return false;
    }
    std::int64_t const reached = std::max(shownpicture, aheadpicture);
    // The decoder runs forward only, so an earlier picture needs a seek, as does a state with
    // nothing shown.
    bool const backwards = picture < shownpicture || shownpicture < 0;
    bool seek = backwards;
    if (!seek && picture > reached) {
        std::int64_t const keytime = times[std::size_t(picture)];
        auto key = std::upper_bound(keyframes.begin(), keyframes.end(), keytime,
                                    [](std::int64_t t, keyframe const& k) { return t < k.time; });
        bool const keybetween =
            key != keyframes.begin() && std::prev(key)->time > times[std::size_t(reached)];
        // With picture 10 reached and a keyframe at 24, asking for 30 seeks, while asking for 26
        // decodes the 16 pictures between. Without a keyframe on the way a seek would gain
        // nothing.
        seek = keybetween && picture - reached > decodeaheadlimit;
    }
    if (seek && !seekbefore(picture)) {
        problem = "the video cannot be sought to the frame";
        return false;
    }
    // A seek that lands past the wanted picture, or finds nothing, starts again from the first.
    bool const found = decodeuntil(picture) && shownpicture <= picture;
    // After the restart the result is accepted even if it lies past the wanted picture, because
    // nothing earlier could be decoded.
    if (!found && !(rewind() && decodeuntil(picture))) {
        problem = "no picture of the video can be decoded";
        return false;
    }
    // The size can change within a stream, so each picture is checked again and not just the
    // header.
    if (shown->width <= 0 || shown->height <= 0 || oversized(shown->width, shown->height)) {
        problem = "a picture of the video has an unusable size";
        return false;
    }
    if (!converter->convert(*shown, bgra, stride)) {
        problem = "a picture of the video cannot be converted";
        return false;
    }
    delivered = shownpicture;
    return true;
}

videodecoder::videodecoder() : m(new record) {}

videodecoder::~videodecoder() {
    delete m;
}

// The decoder moved from stays usable, closed; it needs a record of its own, and running out of
// memory for that small one ends the program.
// NOLINTNEXTLINE(bugprone-unhandled-exception-at-new)
videodecoder::videodecoder(videodecoder&& other) noexcept : m(std::exchange(other.m, new record)) {}

// Swaps the records, so the other object takes over this one's open file and closes it when it is
// destroyed or closed itself.
videodecoder& videodecoder::operator=(videodecoder&& other) noexcept {
    std::swap(m, other.m);
    return *this;
}

// Takes effect at the next open, where decoder and converter are made. 0, which negative counts
// become, leaves the number to them.
void videodecoder::setthreadcount(int count) {
    m->threadcount = std::max(count, 0);
}

// Also used at the next open. Values are held between 1 and the area that the side limit allows.
void videodecoder::setmaxpixels(std::int64_t pixels) {
    m->maxpixels = std::clamp<std::int64_t>(pixels, 1, largestarea);
}

bool videodecoder::open(std::string const& path) {
    preparelibraries();
    m->reset();
    // Each step needs the ones before it. The codec comes ahead of the index, so an unsupported
    // one is refused without reading the whole file.
    if (!m->openformat(path) || !m->checkstream() || !m->opencodec() || !m->indexpictures()) {
        return false;
    }
    m->describe();
    if (m->info.codedwidth <= 0 || m->info.codedheight <= 0) {
        return m->fail("it is damaged: its pictures have no size");
    }
    m->converter =
        std::make_unique<bgraconverter>(m->info.codedwidth, m->info.codedheight, m->info.rotation,
                                        m->info.matrix, m->info.range, m->threadcount);
    // Indexing left the demuxer at the end, hence the rewind. Decoding one picture shows that the
    // file can be used, and the picture stays in shown for the first read.
    if (!m->rewind() || !m->decodeuntil(0)) {
        return m->fail("it is damaged: no picture of it can be decoded");
    }
    // The pictures themselves say best whether they are interlaced; containers often do not.
    if (m->shown->interlaced_frame != 0) {
        m->info.fields =
            m->shown->top_field_first != 0 ? fieldorder::topfirst : fieldorder::bottomfirst;
    } else if (m->info.fields == fieldorder::unknown) {
        m->info.fields = fieldorder::progressive;
    }
    m->problem.clear();
    return true;
}

void videodecoder::close() {
    m->reset();
    m->problem = "nothing is open";
}

// A failed open has been reset, so it counts as closed.
bool videodecoder::isopen() const {
    return m->format != nullptr;
}

// Refers to the record's own data, which a later open or close of this object overwrites.
streaminfo const& videodecoder::getinfo() const {
    return m->info;
}

// Frame indexes are ticks of a clock running at the frame rate.
bool videodecoder::readframe(std::int64_t index, vekutil::image& target) {
    return readframeat(index, m->info.framerate, target);
}

bool videodecoder::readframe(std::int64_t index, unsigned char* bgra, std::size_t stride) {
    return readframeat(index, m->info.framerate, bgra, stride);
}

bool videodecoder::readframeat(std::int64_t ticks, rational tickrate, vekutil::image& target) {
    if (!isopen()) {
        m->problem = "nothing is open";
        return false;
    }
    auto const width = std::uint32_t(m->info.width);
    auto const height = std::uint32_t(m->info.height);
    // The image's buffer is kept when it already has exactly this layout, so reading frame after
    // frame into the same image does not allocate each time.
    bool const reusable = target.buffer != nullptr && target.ownsbuffer && target.type == 18 &&
                          target.roworder == 2 && target.bufwidth == width &&
                          target.bufheight == height && target.xoffset == 0 &&
                          target.yoffset == 0 && target.byteoffset == 0 && !target.isfield &&
                          target.rowbytes == width * 4;
    if (!reusable) {
        target.cleanup();
        target.type = 18;
        target.roworder = 2;
        target.rowalign = 4;
        target.width = target.bufwidth = width;
        target.height = target.bufheight = height;
        if (!target.createbuffer()) {
            target.cleanup();
            m->problem = "there is not enough memory for a picture of " +
                         sizetext(m->info.width, m->info.height);
            return false;
        }
    }
    return readframeat(ticks, tickrate, target.buffer, target.rowbytes);
}

bool videodecoder::readframeat(std::int64_t ticks, rational tickrate, unsigned char* bgra,
                               std::size_t stride) {
    if (!isopen() || tickrate.num <= 0 || tickrate.den <= 0) {
        m->problem = isopen() ? "the clock has no rate" : "nothing is open";
        return false;
    }
    // Ticks become seconds: tick 50 of a 25/1 clock is 2 seconds. The cast comes first, so the
    // product cannot overflow an integer.
    long double const seconds = (long double)(ticks)*tickrate.den / tickrate.num;
    return m->deliver(m->pictureat(seconds), bgra, stride);
}

bool videodecoder::readframeattime(double seconds, vekutil::image& target) {
    constexpr std::int64_t microseconds = 1000000;
    // The time is rounded to whole microseconds and read on a clock of that rate: 1.5 becomes tick
    // 1500000.
    return readframeat(std::llround(seconds * microseconds), rational{microseconds, 1}, target);
}

std::int64_t videodecoder::getdeliveredpicture() const {
    return m->delivered;
}

double videodecoder::getdeliveredtime() const {
    // Closing resets the number as well, so past this test a file is open and the index is valid.
    if (m->delivered < 0) {
        return -1.0;
    }
    AVRational const base = m->format->streams[m->stream]->time_base;
    return double(m->times[std::size_t(m->delivered)] - m->times.front()) * base.num / base.den;
}

std::int64_t videodecoder::getconcealedcount() const {
    return m->concealed;
}

std::int64_t videodecoder::getdecodedcount() const {
    return m->decoded;
}

std::string const& videodecoder::problem() const {
    // A read that succeeds leaves an older text in place, so it is meaningful just after a call
    // that returned false.
    return m->problem;
}

} // namespace vekvideo
