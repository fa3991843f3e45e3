// Seeds of the video-file target: tiny clips encoded and muxed by FFmpeg's libraries.
#include "fuzz/seeds/videoseeds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

namespace vekfuzz {

namespace {

// Encodes tiny clips to real files in a temporary folder, then reads them back as byte strings.
// videoseeds() walks a table of clip kinds; for each, writeclip() sets up encoder and muxer, and
// passes seven generated frames through sendframe(), which moves finished packets into the file. A
// kind that fails at a checked step is left out of the result. The folder is deleted once all the
// clips are in memory.
struct clipkind {
    char const* file;
    char const* encoder;
    int bframes;
    bool interlaced;
    int rotation; // counterclockwise degrees in the stream's display matrix
};

// Fills every plane of the frame with a pattern that moves with the frame number.
void fillpattern(AVFrame& frame, int number) {
    for (int plane = 0; plane < AV_NUM_DATA_POINTERS && frame.data[plane] != nullptr; ++plane) {
        // Planes after the first are filled at half height, rounded up: 24 rows of plane 0 go with
        // 12 rows in each other plane.
        int const rows = plane == 0 ? frame.height : (frame.height + 1) / 2;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < frame.linesize[plane]; ++x) {
                // Covers the whole line size, padding included, and wraps at 256. The first byte
                // of plane 1 in frame 1 is 11 + 60 = 71.
                frame.data[plane][y * frame.linesize[plane] + x] =
                    std::uint8_t(x * 7 + y * 3 + number * 11 + plane * 60);
            }
        }
    }
}

bool sendframe(AVCodecContext* codec, AVFrame* frame, AVFormatContext* format, AVStream* stream,
               AVPacket* packet) {
    // A null frame tells the encoder that the input has ended, so the loop below then drains the
    // packets it was still holding.
    if (avcodec_send_frame(codec, frame) < 0) {
        return false;
    }
    // One frame may yield no packet or several, since an encoder with B-frames delays its output.
    // A negative result means that nothing more is ready for now or that the stream is drained.
    while (avcodec_receive_packet(codec, packet) >= 0) {
        // The muxer may have chosen its own time base when the header was written. In a stream
        // counting 1/90000 s, frame 1 at 1/25 s becomes 3600.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // This takes over the packet's data and leaves the packet blank, ready for the next
        // receive.
        if (av_interleaved_write_frame(format, packet) < 0) {
            return false;
        }
    }
    return true;
}

bool writeclip(std::filesystem::path const& path, clipkind const& kind) {
    AVCodec const* encoder = avcodec_find_encoder_by_name(kind.encoder);
    AVFormatContext* format = nullptr;
    // No format is named, so the container is guessed from the path's extension. The pixel format
    // list must exist because its first entry is used below.
    if (encoder == nullptr || encoder->pix_fmts == nullptr ||
        avformat_alloc_output_context2(&format, nullptr, nullptr, path.c_str()) < 0) {
        return false;
    }
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* codec = avcodec_alloc_context3(encoder);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // From here on, a failure only clears this flag: later stages are skipped, but the clean-up at
    // the end still runs.
    bool written = stream != nullptr && codec != nullptr && frame != nullptr && packet != nullptr;
    if (written) {
        codec->width = 32;
        codec->height = 24;
        codec->pix_fmt = encoder->pix_fmts[0];
        codec->time_base = {1, 25};
        codec->framerate = {25, 1};
        codec->gop_size = 3;
        codec->max_b_frames = kind.bframes;
        codec->bit_rate = 200000;
        if (kind.interlaced) {
            codec->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
            codec->field_order = AV_FIELD_TT;
        }
        // Must be set before the encoder is opened, which is when it prepares the headers that
        // such containers store once for the whole stream.
        if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        // The result is ignored because not every encoder has this option.
        av_opt_set(codec->priv_data, "preset", "ultrafast", 0);
        written = avcodec_open2(codec, encoder, nullptr) >= 0 &&
                  avcodec_parameters_from_context(stream->codecpar, codec) >= 0;
    }
    // The matrix is attached before the header is written, so that the muxer can store it. If it
    // can't be allocated, the clip is still written, without rotation.
    if (written && kind.rotation != 0) {
        auto* matrix = reinterpret_cast<int32_t*>(
            av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
        if (matrix != nullptr) {
            av_display_rotation_set(matrix, kind.rotation);
        }
    }
    if (written) {
        // Only a hint: avformat_write_header() may replace it, which is why sendframe() rescales.
        stream->time_base = codec->time_base;
        written = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
                  avformat_write_header(format, nullptr) >= 0;
    }
    if (written) {
        frame->format = codec->pix_fmt;
        frame->width = codec->width;
        frame->height = codec->height;
        written = av_frame_get_buffer(frame, 0) >= 0;
        for (int number = 0; written && number < 7; ++number) {
            // The encoder may still hold a reference to the previous picture. This gives the frame
            // a buffer of its own in that case, so the new pattern doesn't overwrite a queued
            // picture.
            written = av_frame_make_writable(frame) >= 0;
            fillpattern(*frame, number);
            frame->pts = number;
            written = written && sendframe(codec, frame, format, stream, packet);
        }
        // The encoder is drained before the trailer, as no packet may follow it.
        written = written && sendframe(codec, nullptr, format, stream, packet) &&
                  av_write_trailer(format) >= 0;
    }
    // Null if the file was never opened. Freeing the format context does not close it.
    if (format->pb != nullptr) {
        avio_closep(&format->pb);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avformat_free_context(format);
    return written;
}

} // namespace

std::vector<std::pair<std::string, std::string>> videoseeds() {
    av_log_set_level(AV_LOG_QUIET);
    clipkind const kinds[] = {
        {"h264.mp4", "libx264", 2, false, 0},     {"rotated.mov", "libx264", 0, false, 90},
        {"h264.ts", "libx264", 0, false, 0},      {"interlaced.mkv", "mpeg2video", 1, true, 0},
        {"vp8.webm", "libvpx", 0, false, 0},      {"mpeg4.avi", "mpeg4", 1, false, 0},
        {"mpeg2.mpg", "mpeg2video", 2, false, 0}, {"mjpeg.mov", "mjpeg", 0, false, 0},
        {"ffv1.mkv", "ffv1", 0, false, 0},        {"pictures.gif", "gif", 0, false, 0},
        {"dv.mxf", "mpeg2video", 0, false, 0},
    };
    // The process id keeps processes running side by side out of each other's folder.
    std::filesystem::path const folder =
        std::filesystem::temp_directory_path() / ("vekvideoseeds" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::vector<std::pair<std::string, std::string>> seeds;
    for (clipkind const& kind : kinds) {
        std::filesystem::path const path = folder / kind.file;
        if (writeclip(path, kind)) {
            std::ifstream in(path, std::ios::binary);
            seeds.emplace_back(kind.file, std::string(std::istreambuf_iterator<char>(in), {}));
        }
    }
    std::filesystem::remove_all(folder);
    return seeds;
}

} // namespace vekfuzz
