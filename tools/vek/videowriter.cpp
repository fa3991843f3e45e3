// Video files encoded and muxed through libavcodec and libavformat.
#include "tools/vek/videowriter.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "tools/vek/filewrite.h"
#include "tools/vek/videonames.h"

namespace vektool {

namespace {

// Turns BGRA pictures and stereo samples into one encoded, muxed file. open builds the encoders,
// streams and temporary file, and starts the encoding thread last. After that writeframe converts
// on the caller's thread, writesound copies, and both queue their work for encodeloop, which alone
// uses the codecs, the packet and the pending samples. The lock guards the queue, the spare
// pictures and the closing, broken and failure fields. finish joins the thread first, so it can
// then drain the encoders itself before writing the trailer and renaming the file.
struct codecchoice {
    char const* name;    // as --codec takes it
    char const* encoder; // the libavcodec encoder
    AVPixelFormat format;
    int crf; // the default quality, -1 for codecs without one
};

// The pixel format also decides other steps: the YUV ones need even dimensions, colour tags and a
// conversion matrix, the RGB ones none of these.
codecchoice const codecs[] = {
    {"h264", "libx264", AV_PIX_FMT_YUV420P, 18},
    {"hevc", "libx265", AV_PIX_FMT_YUV420P, 18},
    {"vp9", "libvpx-vp9", AV_PIX_FMT_YUV420P, 31},
    {"prores", "prores_ks", AV_PIX_FMT_YUV422P10, -1},
    {"ffv1", "ffv1", AV_PIX_FMT_BGR0, -1},
    {"png", "png", AV_PIX_FMT_RGB24, -1},
};

codecchoice const* findcodec(std::string const& name) {
    for (codecchoice const& c : codecs) {
        if (name == c.name) {
            return &c;
        }
    }
    return nullptr;
}

std::string avreason(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

bool isrgb(AVPixelFormat format) {
    return format == AV_PIX_FMT_BGR0 || format == AV_PIX_FMT_RGB24;
}

} // namespace

// Everything belonging to one output file. abandon replaces the whole record, so no field has to
// be reset by hand between files.
struct videowriter::record {
    std::string path;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    AVStream* videostream = nullptr;
    AVStream* soundstream = nullptr;
    SwsContext* converter = nullptr;
    AVFrame* samples = nullptr;
    AVPacket* packet = nullptr;
    // Timestamp of the next picture, in ticks of one frame; changed only on the caller's thread.
    std::int64_t framesdone = 0;
    // Timestamp of the next sound frame, in ticks of one sample: whole frames of 1024 start at 0,
    // 1024, 2048.
    std::int64_t samplesdone = 0;
    std::vector<float> pending; // interleaved stereo samples not yet a whole codec frame
    // Set while a temporary file exists that the destructor has to remove.
    bool fileopen = false;

    // Pictures are converted on the caller's thread and encoded on a thread of their own,
    // with the sound, in the order they came: conversion and encoding overlap.
    struct item {
        AVFrame* picture; // null: sound
        std::vector<float> sound;
    };
    // Bounds the picture memory: with all three waiting or being encoded, writeframe blocks until
    // one comes back.
    static constexpr int picturecount = 3;
    std::deque<item> queue;
    std::vector<AVFrame*> spare; // pictures free to convert into
    std::mutex lock;
    std::condition_variable changed;
    bool closing = false;
    // Set by the first failure or by a discarding stop; from then on queued items are taken out
    // but not encoded.
    bool broken = false;
    std::string failure;
    std::thread encoder;

    ~record() {
        // The thread must have ended before anything below is freed, since it uses the codecs, the
        // packet and the container.
        stopencoder(true);
        for (item& waiting : queue) {
            av_frame_free(&waiting.picture);
        }
        for (AVFrame*& picture : spare) {
            av_frame_free(&picture);
        }
        sws_freeContext(converter);
        av_frame_free(&samples);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&sound);
        if (format != nullptr) {
            // The file is closed before droppartial removes it, because some systems refuse to
            // delete an open file.
            avio_closep(&format->pb);
            avformat_free_context(format);
        }
        if (fileopen) {
            droppartial(path);
        }
    }

    // Lets the encoding thread end, after what is queued unless `discard`, and waits for it.
    void stopencoder(bool discard) {
        {
            std::lock_guard<std::mutex> hold(lock);
            closing = true;
            broken = broken || discard;
        }
        changed.notify_all();
        // Not joinable when open failed before starting the thread, or when finish has already
        // joined it and the destructor comes here again.
        if (encoder.joinable()) {
            encoder.join();
        }
    }

    void encodeloop() {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            changed.wait(hold, [&] { return closing || !queue.empty(); });
            // The wait ends with an empty queue only when closing is set, so everything queued
            // before the stop is still handled first.
            if (queue.empty()) {
                return;
            }
            item next = std::move(queue.front());
            queue.pop_front();
            bool const skip = broken;
            // Encoding runs without the lock, so the caller can convert and queue the next picture
            // meanwhile.
            hold.unlock();
            std::string problem;
            bool const good =
                skip || (next.picture != nullptr ? encode(video, videostream, next.picture, problem)
                                                 : addsound(next.sound, problem));
            hold.lock();
            // The picture goes back even when encoding failed or was skipped, as writeframe may be
            // waiting for it.
            if (next.picture != nullptr) {
                spare.push_back(next.picture);
            }
            // Only the first failure is kept; it is what later writes and finish report.
            if (!good && !broken) {
                broken = true;
                failure = problem;
            }
            changed.notify_all();
        }
    }

    // Cuts sound of arbitrary length into frames of the size the codec wants. With 1024-sample
    // frames, 1500 stereo samples arrive as 3000 floats; one frame takes 2048 and 952 floats, or
    // 476 samples, stay pending for the next call or for finish.
    bool addsound(std::vector<float> const& more, std::string& problem) {
        pending.insert(pending.end(), more.begin(), more.end());
        while (pending.size() >= 2 * std::size_t(samples->nb_samples)) {
            if (!encodesamples(samples->nb_samples, problem)) {
                return false;
            }
        }
        return true;
    }

    // Queues an item for the encoding thread; false with problem set once it has failed.
    bool enqueue(item next, std::string& problem) {
        {
            std::lock_guard<std::mutex> hold(lock);
            // The picture belongs to this method from the call on, so a refused one is freed here,
            // not handed back to the caller.
            if (broken) {
                problem = failure;
                av_frame_free(&next.picture);
                return false;
            }
            queue.push_back(std::move(next));
        }
        changed.notify_all();
        return true;
    }

    // Sends the frame (null: the end) to the encoder and writes every packet it gives back.
    bool encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string& problem) {
        int result = avcodec_send_frame(codec, frame);
        if (result < 0) {
            problem = "the encoder failed: " + avreason(result);
            return false;
        }
        // One frame may yield no packet or several. The loop ends with EAGAIN when the encoder
        // wants more input, or with EOF once a null frame has drained it; other errors are
        // failures.
        while ((result = avcodec_receive_packet(codec, packet)) >= 0) {
            // The muxer may have replaced the stream's time base when the header was written.
            // Timestamp 3 at 1/25 becomes 1536 if the stream counts in 1/12800.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // This call takes over the packet's data and leaves the packet blank, so it can be
            // reused without an unref.
            result = av_interleaved_write_frame(format, packet);
            if (result < 0) {
                problem = avreason(result);
                return false;
            }
        }
        if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
            problem = "the encoder failed: " + avreason(result);
            return false;
        }
        return true;
    }

    // Takes the tags of the stream to match; untagged colour is converted as BT.601.
    void matchstream(streammatch const& match) {
        video->color_primaries = AVColorPrimaries(match.primaries);
        video->color_trc = AVColorTransferCharacteristic(match.transfer);
        video->colorspace = AVColorSpace(match.matrix);
        video->sample_aspect_ratio =
            AVRational{int(match.sampleaspect.num), int(match.sampleaspect.den)};
    }

    // Checks codec, container and size before allocating the encoder, so that the common refusals
    // get a message that names the remedy. On failure, what has been built stays in the record for
    // the destructor to free.
    bool openvideo(videosettings const& s, codecchoice const& choice, std::string& problem) {
        AVCodec const* encoder = avcodec_find_encoder_by_name(choice.encoder);
        if (encoder == nullptr) {
            problem = std::string("the encoder ") + choice.encoder + " is not installed";
            return false;
        }
        // Only 0 means a definite no; a negative answer means the muxer cannot tell, and setup
        // goes on.
        if (avformat_query_codec(format->oformat, encoder->id, FF_COMPLIANCE_NORMAL) == 0) {
            problem = "a " + lowerextension(s.path) + " file cannot hold " + choice.name +
                      " video (choose another --codec or file type)";
            return false;
        }
        // 4:2:0 halves the colour planes both ways, 4:2:2 only across. So 1920x1081 passes here
        // for prores but is refused for h264, and 1921x1080 is refused for both.
        bool const subsampled =
            choice.format == AV_PIX_FMT_YUV420P || choice.format == AV_PIX_FMT_YUV422P10;
        if (subsampled &&
            (s.width % 2 != 0 || (choice.format == AV_PIX_FMT_YUV420P && s.height % 2 != 0))) {
            problem = std::string(choice.name) + " video needs an even width and height, not " +
                      std::to_string(s.width) + "x" + std::to_string(s.height) +
                      " (give another --size, or --codec ffv1 or png)";
            return false;
        }
        video = avcodec_alloc_context3(encoder);
        video->width = int(s.width);
        video->height = int(s.height);
        // The time base is the inverse of the frame rate, so a picture's timestamp is simply its
        // number: at 30000/1001 fps one tick lasts 1001/30000 s.
        video->time_base = AVRational{int(s.fps.den), int(s.fps.num)};
        video->framerate = AVRational{int(s.fps.num), int(s.fps.den)};
        video->pix_fmt = choice.format;
        video->thread_count = s.threads;
        if (!isrgb(choice.format)) {
            // 1024x576 still counts as standard definition and gets the BT.601 family of tags;
            // 1280x720 gets BT.709.
            bool const hd = s.height > 576 || s.width > 1024;
            video->color_primaries = hd ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M;
            video->color_trc = hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
            video->colorspace = hd ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
            video->color_range = AVCOL_RANGE_MPEG;
        }
        // Has to follow the defaults above, which it overwrites, and precede the choice of
        // conversion matrix below, which reads the resulting colorspace.
        if (!s.match.profile.empty()) {
            matchstream(s.match);
        }
        // Such containers keep the codec's headers once, outside the packets. The flag has to be
        // set before avcodec_open2, which produces them.
        if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
            video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        AVDictionary* options = nullptr;
        // A setting of 0 counts as given; only a negative one falls back to the table. If that is
        // -1 too, no crf option is passed.
        int const crf = s.crf >= 0 ? s.crf : choice.crf;
        if (crf >= 0) {
            av_dict_set_int(&options, "crf", crf, 0);
        }
        if (std::string(choice.name) == "h264" || std::string(choice.name) == "hevc") {
            av_dict_set(&options, "preset", "medium", 0);
        }
        if (!s.match.profile.empty()) {
            av_dict_set(&options, "profile", s.match.profile.c_str(), 0);
            if (s.match.level > 0) {
                av_dict_set_int(&options, "level", s.match.level, 0);
            }
            // Without B-frames pictures are stored in the order they are shown.
            av_dict_set_int(&options, "bf", 0, 0);
        }
        if (std::string(choice.name) == "vp9") {
            // With libvpx, crf means constant quality only at a bit rate of zero; otherwise the
            // rate acts as a cap.
            video->bit_rate = 0;
            av_dict_set(&options, "row-mt", "1", 0);
            av_dict_set(&options, "cpu-used", "4", 0);
        }
        int const result = avcodec_open2(video, encoder, &options);
        av_dict_free(&options);
        if (result < 0) {
            problem = std::string("the ") + choice.name + " encoder cannot be set up for " +
                      std::to_string(s.width) + "x" + std::to_string(s.height) + ": " +
                      avreason(result);
            return false;
        }
        videostream = avformat_new_stream(format, nullptr);
        // Copied after the encoder is opened, so that the headers it generated reach the
        // container.
        avcodec_parameters_from_context(videostream->codecpar, video);
        videostream->time_base = video->time_base;
        videostream->avg_frame_rate = video->framerate;

        for (int i = 0; i < picturecount; ++i) {
            AVFrame* picture = av_frame_alloc();
            // Stored before its buffer is allocated, so the destructor frees it if that fails.
            spare.push_back(picture);
            picture->format = video->pix_fmt;
            picture->width = video->width;
            picture->height = video->height;
            if (av_frame_get_buffer(picture, 0) < 0) {
                problem = "a frame of this size cannot be held";
                return false;
            }
        }
        // Source and target have the same size: only the pixel format and colour coding change,
        // nothing is scaled.
        converter = sws_getContext(video->width, video->height, AV_PIX_FMT_BGRA, video->width,
                                   video->height, video->pix_fmt,
                                   SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                                   nullptr, nullptr);
        if (converter == nullptr) {
            problem = "no conversion from BGRA to the encoder's pictures";
            return false;
        }
        if (!isrgb(choice.format)) {
            // The matrix has to agree with the tags written to the stream, or players show shifted
            // colours. The 1 and 0 stand for full-range input and limited-range output, matching
            // AVCOL_RANGE_MPEG; the last three values leave brightness, contrast and saturation
            // unchanged.
            int const* matrix = sws_getCoefficients(
                video->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
            sws_setColorspaceDetails(converter, matrix, 1, matrix, 0, 0, 1 << 16, 1 << 16);
        }
        return true;
    }

    // WebM gets Opus, other containers AAC. Opus is always opened at 48000 Hz whatever rate was
    // asked for, so callers must produce samples at the rate soundrate() returns.
    bool opensound(videosettings const& s, std::string& problem) {
        bool const webm = lowerextension(s.path) == ".webm";
        AVCodec const* encoder =
            webm ? avcodec_find_encoder_by_name("libopus") : avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (encoder == nullptr) {
            problem = webm ? "the Opus encoder is not installed" : "no AAC encoder is installed";
            return false;
        }
        sound = avcodec_alloc_context3(encoder);
        // Opus is fed interleaved floats, AAC one plane per channel; encodesamples branches on
        // this format.
        sound->sample_fmt = webm ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_FLTP;
        sound->sample_rate = webm ? 48000 : s.soundrate;
        AVChannelLayout const stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&sound->ch_layout, &stereo);
        sound->bit_rate = webm ? 128000 : 192000;
        sound->time_base = AVRational{1, sound->sample_rate};
        if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
            sound->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        int result = avcodec_open2(sound, encoder, nullptr);
        if (result < 0) {
            problem = "the sound encoder cannot be set up at " +
                      std::to_string(sound->sample_rate) + " Hz: " + avreason(result);
            return false;
        }
        soundstream = avformat_new_stream(format, nullptr);
        avcodec_parameters_from_context(soundstream->codecpar, sound);
        soundstream->time_base = sound->time_base;
        samples = av_frame_alloc();
        samples->format = sound->sample_fmt;
        samples->sample_rate = sound->sample_rate;
        av_channel_layout_copy(&samples->ch_layout, &sound->ch_layout);
        // A frame size of 0 means that the codec takes any number of samples; 1024 is then used as
        // the chunk size.
        samples->nb_samples = sound->frame_size > 0 ? sound->frame_size : 1024;
        if (av_frame_get_buffer(samples, 0) < 0) {
            problem = "the sound frames cannot be held";
            return false;
        }
        return true;
    }

    // Encodes `count` samples from the front of pending as one frame.
    bool encodesamples(int count, std::string& problem) {
        // The encoder may still hold a reference to the previous frame's buffer; this gives the
        // frame a buffer of its own before it is overwritten.
        if (av_frame_make_writable(samples) < 0) {
            problem = "the sound frames cannot be held";
            return false;
        }
        int const capacity = samples->nb_samples;
        if (sound->sample_fmt == AV_SAMPLE_FMT_FLTP) {
            auto* left = reinterpret_cast<float*>(samples->data[0]);
            auto* right = reinterpret_cast<float*>(samples->data[1]);
            for (int i = 0; i < count; ++i) {
                left[i] = pending[2 * std::size_t(i)];
                right[i] = pending[2 * std::size_t(i) + 1];
            }
        } else {
            std::copy_n(pending.begin(), 2 * count, reinterpret_cast<float*>(samples->data[0]));
        }
        bool const shortlast = count < capacity;
        bool const variable =
            (sound->codec->capabilities &
             (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0;
        // A codec that insists on full frames gets the short last one padded with silence: with
        // 476 of 1024 samples left, 476 to 1023 are zeroed in each plane, or floats 952 to 2047
        // when interleaved. Other codecs are told the real count.
        if (shortlast && !variable) {
            for (int c = 0; c < (sound->sample_fmt == AV_SAMPLE_FMT_FLTP ? 2 : 1); ++c) {
                int const width = sound->sample_fmt == AV_SAMPLE_FMT_FLTP ? 1 : 2;
                std::fill(
                    reinterpret_cast<float*>(samples->data[c]) + std::ptrdiff_t(width) * count,
                    reinterpret_cast<float*>(samples->data[c]) + std::ptrdiff_t(width) * capacity,
                    0.0f);
            }
        } else {
            samples->nb_samples = count;
        }
        samples->pts = samplesdone;
        samplesdone += count;
        pending.erase(pending.begin(), pending.begin() + 2 * std::ptrdiff_t(count));
        bool const done = encode(sound, soundstream, samples, problem);
        // Restored because addsound and the next call read the full frame size from this field.
        samples->nb_samples = capacity;
        return done;
    }
};

videowriter::videowriter() : m(new record) {}

videowriter::~videowriter() {
    delete m;
}

// May be called again on a used writer: the leading abandon drops an unfinished file. After a
// failure the half-built record stays until the next open, abandon or destruction.
bool videowriter::open(videosettings const& s, std::string& problem) {
    abandon();
    av_log_set_level(AV_LOG_QUIET); // failures are reported in the command's own words
    m->path = s.path;
    codecchoice const* choice =
        findcodec(s.codec.empty() ? (lowerextension(s.path) == ".webm" ? "vp9" : "h264") : s.codec);
    if (choice == nullptr) {
        problem = "unknown codec '" + s.codec + "'";
        return false;
    }
    AVOutputFormat const* container = av_guess_format(nullptr, s.path.c_str(), nullptr);
    if (container == nullptr ||
        avformat_alloc_output_context2(&m->format, container, nullptr, nullptr) < 0) {
        problem = "no container is known for " + lowerextension(s.path) + " files";
        return false;
    }
    m->packet = av_packet_alloc();
    // Video is set up first, so it is stream 0 and sound, when wanted, stream 1.
    if (!m->openvideo(s, *choice, problem) || (s.soundrate > 0 && !m->opensound(s, problem))) {
        return false;
    }
    std::string const partial = partialname(s.path);
    int result = avio_open(&m->format->pb, partial.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
        problem = avreason(result);
        return false;
    }
    // Set as soon as the file exists, so that a failing header still gets it removed.
    m->fileopen = true;
    // Both streams must exist by now, as the header describes them.
    result = avformat_write_header(m->format, nullptr);
    if (result < 0) {
        problem = avreason(result);
        return false;
    }
    // Started last, when everything encodeloop reads is in place.
    record* r = m;
    m->encoder = std::thread([r] { r->encodeloop(); });
    return true;
}

int videowriter::soundrate() const {
    return m->sound != nullptr ? m->sound->sample_rate : 0;
}

bool videowriter::writeframe(vekutil::image const& source, std::string& problem) {
    if (m->video == nullptr || source.type != 18 || int(source.width) != m->video->width ||
        int(source.height) != m->video->height || source.height == 0) {
        problem = "a frame of another kind or size than the video";
        return false;
    }
    AVFrame* picture = nullptr;
    {
        std::unique_lock<std::mutex> hold(m->lock);
        // A failure also ends the wait, so the caller gets the error instead of blocking.
        m->changed.wait(hold, [&] { return m->broken || !m->spare.empty(); });
        if (m->broken) {
            problem = m->failure;
            return false;
        }
        picture = m->spare.back();
        m->spare.pop_back();
    }
    // An encoder that looks ahead may still refer to this picture's data after encodeloop returned
    // it to the spares. The picture then gets a new buffer, so the conversion cannot alter frames
    // not yet encoded.
    if (av_frame_make_writable(picture) < 0) {
        av_frame_free(&picture);
        problem = "a frame of this size cannot be held";
        return false;
    }
    unsigned char const* rows[1] = {source.rowaddress(0)};
    // Taken from the distance between two rows, so it is negative for pictures stored bottom up:
    // -7680 for 1920 BGRA pixels without padding. A single row has no neighbour to measure.
    int const stride[1] = {
        int(source.height > 1 ? source.rowaddress(1) - source.rowaddress(0) : source.rowbytes)};
    sws_scale(m->converter, rows, stride, 0, int(source.height), picture->data, picture->linesize);
    picture->pts = m->framesdone++;
    return m->enqueue(record::item{picture, {}}, problem);
}

bool videowriter::writesound(float const* samples, std::size_t frames, std::string& problem) {
    // Without a sound track the samples are dropped and the call succeeds, so callers need not
    // check first.
    if (m->sound == nullptr) {
        return true;
    }
    // The samples are copied, so the caller can reuse its buffer at once.
    return m->enqueue(record::item{nullptr, std::vector<float>(samples, samples + 2 * frames)},
                      problem);
}

bool videowriter::finish(std::string& problem) {
    if (m->format == nullptr || !m->fileopen) {
        problem = "no video is open";
        return false;
    }
    // Lets the queue run empty and joins the thread; from here on the record is used without the
    // lock.
    m->stopencoder(false);
    if (m->broken) {
        problem = m->failure;
        return false;
    }
    // Fewer samples than a whole frame can remain; they must go in before the null frame, after
    // which the encoder accepts no more.
    if (m->sound != nullptr && !m->pending.empty() &&
        !m->encodesamples(int(m->pending.size() / 2), problem)) {
        return false;
    }
    if (!m->encode(m->video, m->videostream, nullptr, problem) ||
        (m->sound != nullptr && !m->encode(m->sound, m->soundstream, nullptr, problem))) {
        return false;
    }
    int result = av_write_trailer(m->format);
    if (result >= 0) {
        // Closing flushes buffered bytes, so a full disk may show only here.
        result = avio_closep(&m->format->pb);
    }
    if (result < 0) {
        problem = avreason(result);
        return false;
    }
    // Cleared only after a successful close: an earlier failure leaves it set, and the destructor
    // removes the temporary file.
    m->fileopen = false;
    return commitpartial(m->path, problem);
}

void videowriter::abandon() {
    delete m;
    m = new record;
}

} // namespace vektool
