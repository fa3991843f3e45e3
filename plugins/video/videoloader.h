// The video loader: a media loader plug-in for video files that FFmpeg's libraries read.
#pragma once

#include "vek/render/plugin.h"
#include "vek/util/text.h"

namespace vekvideo {

// What the module reports for its one plug-in.
inline constexpr char const loadername[] = "Video Files";
inline constexpr char const loaderdesc[] =
    "Video clips from MP4, QuickTime, Matroska, WebM, AVI, MXF, MPEG, transport stream and GIF "
    "files";
inline constexpr char const loadertypes[] = "mp4 mov m4v mkv webm avi mxf mpg ts gif";
inline constexpr char const loadertext[] = "video";

// A loader for the media element it modifies, with a decoder of its own. beginsequence opens
// the media's file and reports its clock: rate and scale the stream's frame rate as a ratio
// (so a position counts frames in steps of scale), length the frames in ticks; when the media
// reads fields (interpret 2 or 3) and the file says which field comes first, the media's
// interpret is set to it. It is false, and render then delivers nothing, when the modify
// target is no media element or the file cannot be read (the media keeps its placeholder).
// render delivers the frame at the media clock's position as a BGRA picture into the media's
// image, keeping the image's buffer and texture size while the picture's size matches.
// endsequence closes the file. A copy opens the file again for itself.
class videoloader : public vek::plugin {
  public:
    videoloader(unsigned short name, float start, float end, unsigned short modify,
                unsigned short parent);
    videoloader(videoloader const& other);
    videoloader& operator=(videoloader const& other);
    ~videoloader() override;

    vek::element* clone() override;
    bool beginsequence(vek::render* r) override;
    bool render(vek::render* r) override;
    bool endsequence(vek::render* r) override;

    vekutil::text const& getplugname() const override;
    vekutil::text const& getdesc() const override;
    unsigned short getplugtype() const override;
    vekutil::text const& getplugtext() const override;
    vekutil::text const& getfiletypes() const override;

  private:
    struct record;
    record* m;
};

} // namespace vekvideo
