// Checking that two clips' H.264 streams can be copied into one, and finding the cuts.
#include "tools/vek/smartjoinplan.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
}

#include "tools/vek/avcparameters.h"

namespace vektool {

namespace {

char const* x264profile(int profile) {
    switch (profile) {
    case FF_PROFILE_H264_BASELINE:
    case FF_PROFILE_H264_CONSTRAINED_BASELINE:
        return "baseline";
    case FF_PROFILE_H264_MAIN:
        return "main";
    case FF_PROFILE_H264_HIGH:
        return "high";
    default:
        return nullptr;
    }
}

// An unknown range decodes as the limited one.
bool fullrange(AVCodecParameters const& p) {
    return p.color_range == AVCOL_RANGE_JPEG;
}

// What of the two streams' parameters differs, or empty.
std::string difference(AVCodecParameters const& a, AVCodecParameters const& b) {
    if (a.width != b.width || a.height != b.height) {
        return "their frame sizes differ";
    }
    if (a.format != b.format) {
        return "their pixel formats differ";
    }
    if (a.profile != b.profile || a.level != b.level) {
        return "their H.264 profiles or levels differ";
    }
    if (a.color_primaries != b.color_primaries || a.color_trc != b.color_trc ||
        a.color_space != b.color_space || fullrange(a) != fullrange(b)) {
        return "their colour tags differ";
    }
    if (av_cmp_q(a.sample_aspect_ratio, b.sample_aspect_ratio) != 0) {
        return "their pixel shapes differ";
    }
    return "";
}

bool copiable(std::string const& out) {
    std::string extension = std::filesystem::path(out).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".mp4" || extension == ".mkv" || extension == ".mov";
}

} // namespace

bool smartjoinplan::make(std::string const& apath, std::string const& bpath, std::string const& out,
                         vekvideo::rational fps, std::int64_t aframes, std::int64_t overlap,
                         std::string& reason) {
    if (!copiable(out)) {
        reason = "it copies H.264 into .mp4, .mkv and .mov files only";
        return false;
    }
    for (int c = 0; c < 2; ++c) {
        std::string problem;
        if (!(c == 0 ? a : b).read(c == 0 ? apath : bpath, fps, problem)) {
            reason = "clip " + std::string(c == 0 ? "A" : "B") + ": " + problem;
            return false;
        }
    }
    AVCodecParameters const& pa = *a.parameters();
    AVCodecParameters const& pb = *b.parameters();
    if (pa.codec_id != AV_CODEC_ID_H264 || pb.codec_id != AV_CODEC_ID_H264) {
        reason = "only H.264 clips are copied";
        return false;
    }
    if (std::string const differs = difference(pa, pb); !differs.empty()) {
        reason = differs;
        return false;
    }
    if (pa.format != AV_PIX_FMT_YUV420P || x264profile(pa.profile) == nullptr || fullrange(pa)) {
        reason = "their H.264 profile or pixel format is not one that is encoded to match";
        return false;
    }
    if (!avcfourbytelengths(pa.extradata, std::size_t(pa.extradata_size)) ||
        !avcfourbytelengths(pb.extradata, std::size_t(pb.extradata_size))) {
        reason = "their H.264 streams are not in MP4 form";
        return false;
    }
    if (std::int64_t(a.packets().size()) != aframes) {
        reason = "clip A's packets do not give its frames one each";
        return false;
    }
    std::int64_t const overlapstart = aframes - overlap;
    acut = std::int64_t(a.lastcut(std::size_t(overlapstart)));
    // B is copied from an IDR picture only: the encoded span runs on to one. A keyframe that
    // is not one (an open GOP's I picture with a recovery point) carries on the frame numbers
    // and picture order counts of the pictures before it, which H.264 resets only at an IDR
    // picture. After the span its frame_num would not follow the span's last one (a gap, which
    // the parameter sets do not allow: decoders take the pictures between as lost and conceal
    // them), its order count would be reckoned from the span's pictures, so that it could be
    // shown among them, and the pictures that lead it refer to pictures before it. Copying from
    // there would mean rewriting the slice headers of every copied picture up to the next IDR
    // picture, which in x264's open-GOP streams is none after the first.
    bcut = std::int64_t(b.firstidrcut(std::size_t(overlap)));
    if (bcut >= std::int64_t(b.packets().size())) {
        reason = "clip B has no IDR picture after the overlap (copying B begins only at one)";
        return false;
    }
    depth = std::max(a.reorderdepth(0, std::size_t(acut)),
                     b.reorderdepth(std::size_t(bcut), b.packets().size()));
    match.profile = x264profile(pa.profile);
    match.level = pa.level;
    match.primaries = pa.color_primaries;
    match.transfer = pa.color_trc;
    match.matrix = pa.color_space;
    match.sampleaspect = {pa.sample_aspect_ratio.num, pa.sample_aspect_ratio.den};
    return true;
}

} // namespace vektool
