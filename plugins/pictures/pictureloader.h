// The picture loader: a media loader plug-in for still TGA, PNG and JPEG files.
#pragma once

#include "vek/render/plugin.h"
#include "vek/util/image.h"
#include "vek/util/text.h"

namespace vekpictures {

// What the module reports for its one plug-in.
inline constexpr char const loadername[] = "Still Pictures";
inline constexpr char const loaderdesc[] = "Still pictures from TGA, PNG and JPEG files";
inline constexpr char const loadertypes[] = "tga png jpg jpeg";
inline constexpr char const loadertext[] = "pictures";

// A loader for the media element it modifies. beginsequence reads the whole picture once
// (readpicture) and reports a still's clock to the media: rate 25, scale 1, length 1, the
// position kept; it is false, and render then delivers nothing, when the modify target is no
// media element or the file cannot be read (the media keeps its placeholder). render puts a
// copy of the picture into the media's image; the texture size that the effect gave the image
// stays while the picture's size matches it. endsequence releases the picture. The start and
// end values it is created with are only kept as its span.
class pictureloader : public vek::plugin {
  public:
    pictureloader(unsigned short name, float start, float end, unsigned short modify,
                  unsigned short parent);
    pictureloader(pictureloader const& other);
    pictureloader& operator=(pictureloader const& other);
    ~pictureloader() override;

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

} // namespace vekpictures
