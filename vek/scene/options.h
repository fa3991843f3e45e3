// The options element: an effect's render settings (direction, holds, quality, lighting,
// shine, shadows, motion blur, trails, rotation).
#pragma once

#include "vek/api.h"
#include "vek/scene/element.h"
#include "vek/util/chunk.h"

namespace vek {

// An element of type 0 without behaviour in the frame cycle; the render context, objects,
// media and the engine script read its values. Channels 1 to 24, one value each:
//   1 reverse, 2 rendertype, 3 bestrender, 4 pixelblending, 5 antialias, 6 lighting,
//   7 lightdirection, 8 shine, 9 shinebrightness, 10 shinespot, 11 shadows, 12 shadowtype,
//   13 shadowopacity, 14 shadowdistance, 15 shadowsoftness, 16 motionblur, 17 blurcount,
//   18 blurdistance, 19 flightrotation, 20 objectrotation, 21 trails, 22 trailcount,
//   23 holdstart, 24 holdend.
// Flags are set when the value is not 0.0 and read as 1.0 or 0.0; integers are set by
// truncation toward zero keeping the low 16 or 32 bits (see channelvalue.h) and read as the
// float of their unsigned value; floats are copied. Every other channel, the element
// channels 1000 to 1017 included, is ignored by set and get, as is a null values array.
class VEK_API options : public element {
  public:
    options();
    options(unsigned short name, float start, float end, unsigned short modify,
            unsigned short parent);
    options(options const& other);
    options& operator=(options const& other);
    ~options() override;

    element* clone() override;
    void set(unsigned short channel, unsigned long index, float* values) override;
    void set(unsigned short channel, float* values) override;
    void get(unsigned short channel, unsigned long index, float* values) override;
    void get(unsigned short channel, float* values) override;
    // Accepts "OPT2" only ("OPT1" and others change nothing); replaces the head and every
    // field. A payload cut short gives the fields wholly inside it; the others keep their
    // values.
    void read(vekutil::chunk& c) override;
    // "OPT2": the head and 63 bytes of fields, then one zero byte. Nothing is filled when
    // the block cannot be obtained.
    void write(vekutil::chunk& c) override;

    // Equal when the element parts and every field are equal.
    bool operator==(options const& other) const;
    bool operator!=(options const& other) const;

    void setreverse(bool reverse);
    bool getreverse() const;
    void setrendertype(unsigned short rendertype);
    unsigned short getrendertype() const;
    void setbestrender(bool bestrender);
    bool getbestrender() const;
    void setpixelblending(bool pixelblending);
    bool getpixelblending() const;
    void setantialias(unsigned short antialias);
    unsigned short getantialias() const;
    void setlighting(bool lighting);
    bool getlighting() const;
    void setlightdirection(float lightdirection);
    float getlightdirection() const;
    void setshine(bool shine);
    bool getshine() const;
    void setshinebrightness(float shinebrightness);
    float getshinebrightness() const;
    void setshinespot(float shinespot);
    float getshinespot() const;
    void setshadowtype(unsigned short shadowtype);
    unsigned short getshadowtype() const;
    void setshadowopacity(float shadowopacity);
    float getshadowopacity() const;
    void setshadowdistance(float shadowdistance);
    float getshadowdistance() const;
    void setshadowsoftness(float shadowsoftness);
    float getshadowsoftness() const;
    // Stored in 32 bits: the low 32 bits of the value are kept.
    void setblurcount(unsigned long blurcount);
    unsigned long getblurcount() const;
    void setblurdistance(float blurdistance);
    float getblurdistance() const;
    // Degrees.
    void setflightrotation(float flightrotation);
    float getflightrotation() const;
    void setobjectrotation(bool objectrotation);
    bool getobjectrotation() const;
    void setshadows(bool shadows);
    bool getshadows() const;
    void setmotionblur(bool motionblur);
    bool getmotionblur() const;
    void settrails(bool trails);
    bool gettrails() const;
    // Stored in 32 bits: the low 32 bits of the value are kept.
    void settrailcount(unsigned long trailcount);
    unsigned long gettrailcount() const;
    // Fractions of the sequence held still at its start and at its end.
    void setholdstart(float holdstart);
    float getholdstart() const;
    void setholdend(float holdend);
    float getholdend() const;

  private:
    struct record;
    record* opt;
};

} // namespace vek
