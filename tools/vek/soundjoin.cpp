// Copying AAC packets and encoding the crossfaded frames between them.
#include "tools/vek/soundjoin.h"

#include <cstdlib>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include "tools/vek/soundcrossfade.h"
#include "tools/vek/soundreader.h"

namespace vektool {

namespace {

constexpr std::int64_t framesamples = 1024; // one AAC-LC frame
// The encoder is fed this many samples of real sound before the first frame kept and after
// the last, so that the frames on either side of each seam code the same sound alike.
constexpr std::int64_t leadsamples = 2 * framesamples;
// Each clip keeps at least this many frames of its own beyond the encoded span: A's beyond the
// frames passed over and those decoded only to be dropped.
constexpr std::size_t fewestcopied = 5;

std::int64_t floordiv(std::int64_t n, std::int64_t d) {
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// Why the track cannot be copied frame by frame, or empty.
std::string unframed(soundpackets const& track) {
    AVCodecParameters const& p = *track.parameters();
    if (p.codec_id != AV_CODEC_ID_AAC || p.profile != FF_PROFILE_AAC_LOW ||
        (p.frame_size != 0 && p.frame_size != framesamples)) {
        return "it is not AAC-LC";
    }
    if (p.ch_layout.nb_channels != 2) {
        return "it is not stereo";
    }
    vekvideo::rational const base = track.timebase();
    std::vector<AVPacket*> const& packets = track.packets();
    // A time base of milliseconds gives each frame's time to within one.
    double const slack = double(base.num) * p.sample_rate / double(base.den) + 1.0;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        double const samples = double(packets[i]->dts - packets[0]->dts) * double(base.num) *
                               p.sample_rate / double(base.den);
        if (packets[i]->dts == AV_NOPTS_VALUE ||
            std::abs(samples - double(i) * framesamples) > slack) {
            return "its frames do not follow one another evenly";
        }
    }
    return packets.size() < 2 * fewestcopied ? "it is too short" : "";
}

} // namespace

bool soundjoin::plan(std::string const& afile, std::string const& bfile, std::int64_t start,
                     std::int64_t end, std::string& reason) {
    apath = afile;
    bpath = bfile;
    overlapstart = start;
    overlapend = end;
    for (int c = 0; c < 2; ++c) {
        soundpackets& track = c == 0 ? a : b;
        std::string const name = c == 0 ? "clip A's sound" : "clip B's sound";
        if (!track.read(c == 0 ? apath : bpath, reason) || track.parameters() == nullptr) {
            if (track.parameters() == nullptr) {
                reason = c == 0 ? "clip A has no sound" : "clip B has no sound";
            } else {
                reason.insert(0, name + ": ");
            }
            return false;
        }
        if (std::string const why = unframed(track); !why.empty()) {
            reason = name + ": ";
            reason += why;
            return false;
        }
    }
    AVCodecParameters const& pa = *a.parameters();
    AVCodecParameters const& pb = *b.parameters();
    if (pa.sample_rate != pb.sample_rate ||
        av_channel_layout_compare(&pa.ch_layout, &pb.ch_layout) != 0) {
        reason = "their sound rates or channel layouts differ";
        return false;
    }
    rate = pa.sample_rate;
    // A's packet i sounds from the join's sample i * 1024 - skipped; the last copied one ends
    // at or before the overlap.
    std::int64_t const askip = a.skipped();
    acut = std::size_t(std::min<std::int64_t>(floordiv(overlapstart + askip, framesamples),
                                              std::int64_t(a.packets().size())));
    cuta = std::int64_t(acut) * framesamples - askip;
    if (cuta < leadsamples || acut < fewestcopied) {
        reason = "too little of clip A's sound comes before the overlap";
        return false;
    }
    // B's packet j sounds from overlapstart + shift + j * 1024 - skipped: the shift puts its
    // boundaries on A's, by the shorter way.
    std::int64_t const bskip = b.skipped();
    std::int64_t const off =
        ((overlapstart - bskip - cuta) % framesamples + framesamples) % framesamples;
    shift = off <= framesamples / 2 ? -off : framesamples - off;
    bcut =
        std::size_t(floordiv(overlapend - overlapstart + bskip + framesamples - 1, framesamples));
    cutb = overlapstart + shift + std::int64_t(bcut) * framesamples - bskip;
    if (bcut + fewestcopied > b.packets().size()) {
        reason = "too little of clip B's sound comes after the overlap";
        return false;
    }
    return true;
}

bool soundjoin::make(soundpackets& joined, std::string& problem) {
    joined.start(*a.parameters(), {1, rate});
    std::int64_t const askip = a.skipped();
    for (std::size_t i = 0; i < acut; ++i) {
        joined.add(*a.packets()[i], std::int64_t(i) * framesamples - askip, framesamples);
    }
    if (!encodespan(joined, problem)) {
        return false;
    }
    std::int64_t const bstart = overlapstart + shift - b.skipped();
    for (std::size_t j = bcut; j < b.packets().size(); ++j) {
        joined.add(*b.packets()[j], bstart + std::int64_t(j) * framesamples, framesamples);
    }
    return true;
}

bool soundjoin::encodespan(soundpackets& joined, std::string& problem) const {
    problem = "the crossfaded sound cannot be encoded";
    soundreader readers[2];
    for (int c = 0; c < 2; ++c) {
        if (!readers[c].open(c == 0 ? apath : bpath, problem)) {
            return false;
        }
    }
    AVCodec const* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    AVCodecContext* encoder = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
    if (encoder == nullptr) {
        return false;
    }
    AVCodecParameters const& pa = *a.parameters();
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->sample_rate = rate;
    encoder->profile = FF_PROFILE_AAC_LOW;
    encoder->bit_rate = pa.bit_rate > 0 ? pa.bit_rate : 192000;
    encoder->time_base = AVRational{1, rate};
    av_channel_layout_copy(&encoder->ch_layout, &pa.ch_layout);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = avcodec_open2(encoder, codec, nullptr) >= 0;
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = rate;
    frame->nb_samples = int(framesamples);
    av_channel_layout_copy(&frame->ch_layout, &pa.ch_layout);
    ok = ok && av_frame_get_buffer(frame, 0) >= 0;

    std::int64_t const from = cuta - leadsamples;
    std::int64_t const to = cutb + leadsamples;
    // A's first packets are passed over, and the first one decoded, which lacks the one
    // before it to overlap with, is dropped with its neighbour.
    std::size_t const passed = acut - std::size_t(leadsamples / framesamples) - 2;
    readers[0].passover(passed);
    std::vector<float> mixed(2 * framesamples);
    for (int dropped = 0; dropped < 2; ++dropped) {
        readers[0].read(mixed.data(), std::size_t(framesamples), rate);
    }
    soundcrossfade sound(readers[0], readers[1], rate, overlapstart + shift, overlapend + shift);
    sound.startat(from);
    std::size_t kept = 0;
    // Keeps the packets the encoder has ready that fall in the span.
    auto const drain = [&] {
        while (avcodec_receive_packet(encoder, packet) >= 0) {
            std::int64_t const at = from + packet->pts;
            if (at >= cuta && at < cutb) {
                joined.add(*packet, at, framesamples);
                ++kept;
            }
            av_packet_unref(packet);
        }
    };
    for (std::int64_t n = from; ok && n < to; n += framesamples) {
        sound.mix(mixed.data(), std::size_t(framesamples));
        ok = av_frame_make_writable(frame) >= 0;
        auto* left = reinterpret_cast<float*>(frame->data[0]);
        auto* right = reinterpret_cast<float*>(frame->data[1]);
        for (std::int64_t s = 0; ok && s < framesamples; ++s) {
            left[s] = mixed[std::size_t(2 * s)];
            right[s] = mixed[std::size_t(2 * s + 1)];
        }
        frame->pts = n - from;
        ok = ok && avcodec_send_frame(encoder, frame) >= 0;
        drain();
    }
    ok = ok && avcodec_send_frame(encoder, nullptr) >= 0;
    drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    ok = ok && kept == std::size_t((cutb - cuta) / framesamples);
    if (ok) {
        problem.clear();
    }
    return ok;
}

} // namespace vektool
