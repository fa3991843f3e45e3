// Sound tracks decoded with libavcodec and resampled with libswresample.
#include "tools/vek/soundreader.h"

#include <algorithm>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace vektool {

// Pulls sound on demand: read() empties a buffer of resampled stereo floats and, when that runs
// dry, has decodemore() read packets, decode them and pass each frame to resample(), which refills
// it. open() must come first and sets up the decoder, while the resampler waits for the first
// read(), where the output rate becomes known. A null decoder stands for a file without usable
// sound, and a null resampler makes read() give silence. The ended flag means that decoder and
// resampler are both drained, though the buffer may still hold samples.
struct soundreader::record {
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    bool ended = false;
    std::vector<float> ready; // resampled stereo samples not yet read
    std::size_t readyfront = 0;

    // Each of these calls accepts a member that is still null, so a record that open() filled only
    // partly is released the same way.
    ~record() {
        swr_free(&resampler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }

    bool startresampler(int rate) {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        AVChannelLayout input;
        // The track gives only a channel count here, so the usual layout for that count is
        // assumed, such as stereo for two, to let the resampler choose its mix.
        if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            av_channel_layout_default(&input, decoder->ch_layout.nb_channels);
        } else {
            av_channel_layout_copy(&input, &decoder->ch_layout);
        }
        int const result =
            swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, rate, &input,
                                decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&input);
        if (result < 0 || swr_init(resampler) < 0) {
            // Freeing also nulls the member, which is how read() sees that there is nothing to
            // convert with.
            swr_free(&resampler);
            return false;
        }
        return true;
    }

    // Appends the resampled samples of one decoded frame (null: what the resampler holds).
    void resample(AVFrame const* decoded, int rate) {
        int const in = decoded != nullptr ? decoded->nb_samples : 0;
        // Upper bound of the output, in samples per channel: what the resampler still holds plus
        // the new input, rescaled and rounded up, with 16 to spare. With nothing held, 1024
        // samples from 44100 to 48000 Hz give 1115 + 16 = 1131, so the buffer grows by 2262
        // floats.
        int const room = int(av_rescale_rnd(swr_get_delay(resampler, decoder->sample_rate) + in,
                                            rate, decoder->sample_rate, AV_ROUND_UP)) +
                         16;
        std::size_t const start = ready.size();
        ready.resize(start + 2 * std::size_t(room));
        auto* out = reinterpret_cast<std::uint8_t*>(ready.data() + start);
        int const made = swr_convert(
            resampler, &out, room,
            decoded != nullptr ? const_cast<std::uint8_t const**>(decoded->extended_data) : nullptr,
            in);
        // Cuts the buffer back to what was really made; a negative result is an error and adds
        // nothing.
        ready.resize(start + 2 * std::size_t(std::max(made, 0)));
    }

    // Decodes on until more samples are ready or the track has ended.
    void decodemore(int rate) {
        while (!ended) {
            int result = av_read_frame(format, packet);
            if (result < 0) {
                // A null packet starts draining, so the loop below receives the frames the decoder
                // was still holding back. A read error is treated like the end of the file.
                avcodec_send_packet(decoder, nullptr);
            } else if (packet->stream_index != stream) {
                av_packet_unref(packet);
                continue;
            } else {
                avcodec_send_packet(decoder, packet); // a damaged packet is passed over
                av_packet_unref(packet);
            }
            bool gave = false;
            while (avcodec_receive_frame(decoder, frame) >= 0) {
                resample(frame, rate);
                av_frame_unref(frame);
                gave = true;
            }
            if (result < 0) {
                // Comes after the last decoded frame has gone in, since this empties the
                // resampler's tail.
                resample(nullptr, rate);
                ended = true;
            }
            // One packet may yield no frame, as when the decoder needs more input first; then the
            // loop reads on.
            if (gave) {
                return;
            }
        }
    }
};

soundreader::soundreader() : m(new record) {}

soundreader::~soundreader() {
    delete m;
}

bool soundreader::open(std::string const& path, std::string& problem) {
    // A fresh record drops all the state of a file opened earlier, including its resampler and so
    // its fixed rate.
    delete m;
    m = new record;
    if (avformat_open_input(&m->format, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(m->format, nullptr) < 0) {
        problem = "the file cannot be read as video or sound";
        return false;
    }
    AVCodec const* codec = nullptr;
    m->stream = av_find_best_stream(m->format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    // A track for which there is no decoder is treated like no track: the file still opens and
    // reads as silence.
    if (m->stream < 0 || codec == nullptr) {
        m->stream = -1;
        return true;
    }
    m->decoder = avcodec_alloc_context3(codec);
    if (avcodec_parameters_to_context(m->decoder, m->format->streams[m->stream]->codecpar) < 0 ||
        avcodec_open2(m->decoder, codec, nullptr) < 0 || m->decoder->sample_rate <= 0) {
        problem = "its sound track cannot be decoded";
        return false;
    }
    m->packet = av_packet_alloc();
    m->frame = av_frame_alloc();
    return true;
}

bool soundreader::hassound() const {
    return m->decoder != nullptr;
}

int soundreader::nativerate() const {
    return m->decoder != nullptr ? m->decoder->sample_rate : 0;
}

void soundreader::passover(std::size_t packets) {
    while (m->decoder != nullptr && packets > 0 && av_read_frame(m->format, m->packet) >= 0) {
        // Packets of other streams are discarded without being counted.
        packets -= m->packet->stream_index == m->stream ? 1 : 0;
        av_packet_unref(m->packet);
    }
}

void soundreader::read(float* samples, std::size_t frames, int rate) {
    std::size_t done = 0;
    // The resampler is made once and keeps this rate. Later calls must pass the same one, because
    // resample() sizes its room from the argument.
    if (m->decoder != nullptr && m->resampler == nullptr && !m->startresampler(rate)) {
        m->ended = true;
    }
    while (done < frames && m->resampler != nullptr) {
        std::size_t const available = (m->ready.size() - m->readyfront) / 2;
        // The buffer is reset only once it is used up, so readyfront never points past samples
        // still to be read.
        if (available == 0) {
            m->ready.clear();
            m->readyfront = 0;
            if (m->ended) {
                break;
            }
            m->decodemore(rate);
            continue;
        }
        // With 1024 samples ready and 800 wanted, 800 are copied, readyfront moves on by 1600
        // floats and 224 samples wait for the next call.
        std::size_t const take = std::min(available, frames - done);
        std::copy_n(m->ready.begin() + std::ptrdiff_t(m->readyfront), 2 * take, samples + 2 * done);
        m->readyfront += 2 * take;
        done += take;
    }
    std::fill(samples + 2 * done, samples + 2 * frames, 0.0f);
}

} // namespace vektool
