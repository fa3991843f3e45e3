// The media element: a still or moving picture from a file, or one of the host's video
// tracks, delivered into an image for every frame.
#pragma once

#include "vek/api.h"
#include "vek/scene/element.h"
#include "vek/scene/time.h"
#include "vek/util/chunk.h"
#include "vek/util/text.h"

namespace vekutil {
class image;
}

namespace vek {

// An element of type 3. The source is a file in standard path form, read by a loader
// plug-in that the host's plug-in catalogue chooses by the file's extension, or a host track
// named "Host Video" followed by a blank and the track number, fetched from the host. For
// every frame the element works out the source position (mark-in and mark-out, play rate,
// direction, end behaviour, field handling), has the picture delivered into its image and
// crops it. The loader (owned) exists only during a sequence.
//
//   interpret: 1 double rate, 2 fields upper first, 3 fields lower first, 4 still (always
//     the first position), 0 and 5 frame by frame.
//   direction: 1 backwards, anything else forwards.
//   endbehavior past mark-out: 0 hold, 1 loop, 2 ping-pong, anything else nothing.
//   crop values: percent of the picture's width or height.
//
// Channels: only 1, the four crop values left, top, right, bottom (set truncates each
// toward zero). Every other channel, the element channels included, does nothing, as does a
// null values array.
class VEK_API media : public element {
  public:
    media();
    media(unsigned short name, float start, float end, unsigned short modify,
          unsigned short parent);
    // Copies every field; the copy gets a clone of the loader (or none) and an image that
    // refers to the source's pixels without owning them.
    media(media const& other);
    media& operator=(media const& other);
    // Destroys the loader and the image.
    ~media() override;

    element* clone() override;
    void set(unsigned short channel, unsigned long index, float* values) override;
    void set(unsigned short channel, float* values) override;
    void get(unsigned short channel, unsigned long index, float* values) override;
    void get(unsigned short channel, float* values) override;
    // Accepts "MED1" only; other chunks change nothing. Bit 8 of the stored direction word
    // switches maintainoriginal off (it is never switched on by reading).
    void read(vekutil::chunk& c) override;
    // "MED1": the head and the settings, then 2 zero bytes. Nothing more is written when the
    // block cannot be obtained.
    void write(vekutil::chunk& c) override;
    // Loads the placeholder picture, opens the loader (file sources) or takes the render's
    // clock (host sources, tracks 1 and 2 exchanged for a reversed transition), then delivers
    // the first picture. Returns true.
    bool beginsequence(render* r) override;
    // Delivers the picture when the render asks for every frame (flag 2 clear) or when the
    // element must (cropping, a picture not yet taken). Returns true.
    bool beginframe(render* r) override;
    // Hands a host track's picture back to the host. Returns true.
    bool endframe(render* r) override;
    // Closes and destroys the loader, sets the clock's position to 0 and frees the picture.
    // Returns true.
    bool endsequence(render* r) override;

    // Equal when the element parts and the settings are equal: file name, interpret,
    // direction, end behaviour, play rate, crop values, marks and maintainoriginal.
    bool operator==(media const& other) const;
    bool operator!=(media const& other) const;

    // A name containing "Host Video" also sets the host track to the number after its last
    // blank; other names leave the host track as it is.
    void setfilename(vekutil::text const& filename);
    vekutil::text const& getfilename() const;
    void setinterpret(unsigned short interpret);
    unsigned short getinterpret() const;
    void setdirection(unsigned short direction);
    unsigned short getdirection() const;
    void setendbehavior(unsigned short endbehavior);
    unsigned short getendbehavior() const;
    void setplayrate(float playrate);
    float getplayrate() const;
    // Crop values are stored in 32 bits: the low 32 bits are kept.
    void setcropleft(unsigned long cropleft);
    unsigned long getcropleft() const;
    void setcroptop(unsigned long croptop);
    unsigned long getcroptop() const;
    void setcropright(unsigned long cropright);
    unsigned long getcropright() const;
    void setcropbottom(unsigned long cropbottom);
    unsigned long getcropbottom() const;
    void setcropping(unsigned long left, unsigned long top, unsigned long right,
                     unsigned long bottom);
    // Source positions in ticks of the media clock, stored in 32 bits. The default mark-out,
    // 2147483647, stands for the end of the source.
    void setmarkin(long markin);
    long getmarkin() const;
    void setmarkout(long markout);
    long getmarkout() const;
    // The media clock: rate, scale and length describe the source (a loader reports them
    // here); position is the source position last delivered, -1 for none yet.
    void settime(time const& t);
    time const& gettime() const;
    // The current picture, valid while the element lives.
    vekutil::image* getimage();
    bool ishost() const;
    // Non-zero exactly for a host source.
    unsigned long gethosttrack() const;
    // Opaque data of the rendering engine; not owned, shared by copies.
    void setenginedata(void* data);
    void* getenginedata() const;
    // Set by every delivery; the engine clears it when it has taken the picture.
    void setchanged(bool changed);
    bool getchanged() const;
    // Engines keep the picture at its original size; true in a new element.
    void setmaintainoriginal(bool maintainoriginal);
    bool getmaintainoriginal() const;

    // Delivers the picture for the render's current clock position.
    void readmedia(render* r);
    // Delivers the picture at a source position outside the frame cycle (loader render with a
    // null render), then crops; the clock's position and the changed flag are kept.
    void readmediatime(long position);
    // The texture size an engine actually uses: the image's powers become w and h truncated,
    // its scale factors width / w and height / h (kept when a size is below 1).
    void adjustpowers(float w, float h);

  private:
    struct record;
    record* med;

    void init();
    void cleanup();
    void copy(media const& other);
    bool compare(media const& other) const;
};

} // namespace vek
