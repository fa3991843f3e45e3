// The surface element: the material that the triangles of a mesh refer to.
#pragma once

#include "vek/api.h"
#include "vek/scene/element.h"
#include "vek/scene/types.h"
#include "vek/util/chunk.h"

namespace vek {

// An element of type 4: colour and opacity, highlight, self-illumination, shading flags,
// texture projection and the media element that supplies the texture. The media element is
// named by medianame; the effect resolves the name to mediaptr. Neither mediaptr nor the
// engine's data pointer is owned; copies share them. Channels (the index is ignored):
//   1 color red, green, blue (set takes three and keeps the opacity; get gives four),
//   2 specular (four), 3 shine, 4 luminosity (four), 5 smooth, 6 doublesided,
//   7 projtype, 8 projaxis, 9 projsize (three), 10 projcenter (three), 11 pointcolors,
//   12 medianame, 13 repeatwidth, 14 repeatheight, 15 mediaptr, 16 keypos (nine),
//   17 opacity (the alpha of color).
// Flags are set when the value is not 0.0 and read as 1.0 or 0.0; integers are set by
// truncation toward zero keeping the low 16 bits and read as floats. set on channel 15 takes
// the values array itself as the media element (null clears it) and reads nothing through
// it; get on channel 15 leaves the array untouched (getmediaptr gives the pointer). Every
// other channel, the element channels 1000 to 1017 included, is ignored, as is a null
// values array on channels other than 15.
class VEK_API surface : public element {
  public:
    surface();
    surface(unsigned short name, float start, float end, unsigned short modify,
            unsigned short parent);
    surface(surface const& other);
    surface& operator=(surface const& other);
    ~surface() override;

    element* clone() override;
    void set(unsigned short channel, unsigned long index, float* values) override;
    void set(unsigned short channel, float* values) override;
    void get(unsigned short channel, unsigned long index, float* values) override;
    void get(unsigned short channel, float* values) override;
    // Accepts "SRF1" only; replaces the head and the stored fields, never mediaptr or the
    // engine's data. A field, or a colour, point or key position as a whole, is read only
    // when it lies wholly inside the payload; the others keep their values. Other chunks
    // change nothing.
    void read(vekutil::chunk& c) override;
    // "SRF1": the head and 123 bytes of fields, then 19 zero bytes. Nothing is filled when
    // the block cannot be obtained.
    void write(vekutil::chunk& c) override;
    // Nothing to prepare; both return true.
    bool beginsequence(render* r) override;
    bool beginframe(render* r) override;

    // Equal when the element parts and every field but mediaptr and the engine's data are
    // equal.
    bool operator==(surface const& other) const;
    bool operator!=(surface const& other) const;

    // The pointer getters give the surface's own fields, valid while the surface lives.
    void setcolor(color const& c);
    void getcolor(color& out) const;
    color* getcolor();
    void setspecular(color const& c);
    void getspecular(color& out) const;
    color* getspecular();
    // 0 means no highlight.
    void setshine(float shine);
    float getshine() const;
    void setluminosity(color const& c);
    void getluminosity(color& out) const;
    color* getluminosity();
    void setsmooth(bool smooth);
    bool getsmooth() const;
    void setdoublesided(bool doublesided);
    bool getdoublesided() const;
    void setpointcolors(bool pointcolors);
    bool getpointcolors() const;
    // 0 none, 1 planar, 2 cylindrical, 3 spherical.
    void setprojtype(unsigned short projtype);
    unsigned short getprojtype() const;
    // 0 X, 1 Y, 2 Z.
    void setprojaxis(unsigned short projaxis);
    unsigned short getprojaxis() const;
    void setprojsize(point3d const& size);
    void getprojsize(point3d& out) const;
    point3d* getprojsize();
    void setprojcenter(point3d const& center);
    void getprojcenter(point3d& out) const;
    point3d* getprojcenter();
    void setrepeatwidth(bool repeatwidth);
    bool getrepeatwidth() const;
    void setrepeatheight(bool repeatheight);
    bool getrepeatheight() const;
    // Element name of the media element; 0 means none.
    void setmedianame(unsigned short medianame);
    unsigned short getmedianame() const;
    void setmediaptr(element* media);
    element* getmediaptr();
    void setkeypos(keypos const& placement);
    void getkeypos(keypos& out) const;
    keypos* getkeypos() const;
    void setenginedata(void* data);
    void* getenginedata() const;

  private:
    struct record;
    record* srf;
};

} // namespace vek
