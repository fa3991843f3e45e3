// Clips opened as pictures or videos.
#include "tools/vek/clipfile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "plugins/pictures/picturefile.h"
#include "tools/vek/product.h"

namespace vektool {

namespace {

// Opens a clip as a still picture when its extension says so and as a video otherwise, then
// answers size and length questions from whichever is held. openclipfile empties both members
// first, so a reused clipfile keeps nothing of its former clip. The size methods take a null video
// to mean a still picture, whereas framesat reads the video at once and must be called only when
// there is one.
bool ispicturename(std::string const& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg" ||
           extension == ".tga";
}

} // namespace

int clipfile::width() const {
    return video != nullptr ? video->getinfo().width : int(picture.width);
}

int clipfile::height() const {
    return video != nullptr ? video->getinfo().height : int(picture.height);
}

int clipfile::displaywidth() const {
    if (video == nullptr) {
        return int(picture.width);
    }
    vekvideo::streaminfo const& info = video->getinfo();
    vekvideo::rational const pixel = info.sampleaspect;
    if (pixel.num <= 0 || pixel.den <= 0 || pixel.num == pixel.den) {
        return info.width;
    }
    double const shown = double(info.width) * double(pixel.num) / double(pixel.den);
    // Rounding half the width and doubling it keeps an even width even: 720 stored with 32:27
    // pixels is 853.3, whose half rounds to 427 and gives 854.
    long const width = info.width % 2 == 0 ? 2 * std::lround(shown / 2) : std::lround(shown);
    return int(std::clamp<long>(width, info.width % 2 == 0 ? 2 : 1, vekvideo::maxpictureside));
}

std::int64_t clipfile::framesat(vekvideo::rational fps) const {
    vekvideo::streaminfo const& info = video->getinfo();
    // Cross-multiplying matches equal rates in different terms, such as 50/2 and 25/1.
    if (info.framerate.num * fps.den == fps.num * info.framerate.den) {
        return info.framecount;
    }
    // 2.5 seconds at 25/1 is 62.5 frames, which rounds to 63.
    return std::llround(info.duration * double(fps.num) / double(fps.den));
}

bool openclipfile(std::string const& path, unsigned threads, clipfile& clip, std::string& problem) {
    clip.path = path;
    clip.picture.cleanup();
    clip.video.reset();
    std::error_code error;
    // With the error code this does not throw; a path that cannot be examined counts as no folder
    // and goes on to the readers below.
    if (std::filesystem::is_directory(path, error)) {
        problem = "it is a folder, not a picture or video file";
        return false;
    }
    if (ispicturename(path)) {
        vekutil::text const standard = standardform(path);
        if (standard.length() == 0) {
            problem = "the path cannot be written in the library's path form";
            return false;
        }
        return vekpictures::readpicture(standard, clip.picture, problem);
    }
    auto video = std::make_unique<vekvideo::videodecoder>();
    video->setthreadcount(int(threads));
    if (!video->open(path)) {
        problem = video->problem();
        return false;
    }
    clip.video = std::move(video);
    return true;
}

} // namespace vektool
