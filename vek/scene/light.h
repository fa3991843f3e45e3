// The light element: one light source of an effect, as data for rendering engines.
#pragma once

#include "vek/api.h"
#include "vek/scene/element.h"
#include "vek/scene/types.h"
#include "vek/util/chunk.h"

namespace vek {

// An element of type 6 without behaviour in the frame cycle. The spot direction is the
// rotation part of the light's key position (its values 4 to 6). Channels:
//   0 lighttype, 1 attenuation, 2 color red, green, blue (alpha kept), 3 specular red, green,
//   blue (alpha kept), 4 spot direction x, y, z, 5 spotcut, 6 spotexp, 7 keypos (nine),
//   8 constant_coeff, 9 linear_coeff, 10 quadratic_coeff.
// Integers are set by truncation toward zero keeping the low 16 bits and read as floats.
// Every other channel, the element channels 1000 to 1017 included, is ignored by set and
// get, as is a null values array.
class VEK_API light : public element {
  public:
    light();
    light(unsigned short name, float start, float end, unsigned short modify,
          unsigned short parent);
    light(light const& other);
    light& operator=(light const& other);
    ~light() override;

    element* clone() override;
    void set(unsigned short channel, unsigned long index, float* values) override;
    void set(unsigned short channel, float* values) override;
    void get(unsigned short channel, unsigned long index, float* values) override;
    void get(unsigned short channel, float* values) override;
    // Accepts "LIT2" and the older "LIT1" (whose spot direction follows the key position and
    // replaces its rotation, without coefficients or specular colour); replaces the head and
    // the stored fields. A field, or a colour or key position as a whole, is read only when
    // it lies wholly inside the payload; the others keep their values (so an "LIT2" without
    // room for the specular colour keeps it). Other chunks change nothing.
    void read(vekutil::chunk& c) override;
    // "LIT2": the head and 92 bytes of fields, then 19 zero bytes. Nothing is filled when the
    // block cannot be obtained.
    void write(vekutil::chunk& c) override;

    // Equal when the element parts and every field are equal.
    bool operator==(light const& other) const;
    bool operator!=(light const& other) const;

    void setlighttype(unsigned short lighttype);
    unsigned short getlighttype() const;
    void setattenuation(unsigned short attenuation);
    unsigned short getattenuation() const;
    void setcolor(color const& c);
    void getcolor(color& out) const;
    // The light's own fields, valid while the light lives.
    color* getcolor();
    void setspecular(color const& c);
    void getspecular(color& out) const;
    color* getspecular();
    void setkeypos(keypos const& placement);
    void getkeypos(keypos& out) const;
    keypos* getkeypos();
    // The rotation part of the key position.
    void setspotdir(point3d const& direction);
    void getspotdir(point3d& out) const;
    point3d* getspotdir();
    void setspotcut(float spotcut);
    float getspotcut() const;
    void setspotexp(float spotexp);
    float getspotexp() const;
    void setconstant_coeff(float coeff);
    float getconstant_coeff() const;
    void setlinear_coeff(float coeff);
    float getlinear_coeff() const;
    void setquadratic_coeff(float coeff);
    float getquadratic_coeff() const;

  private:
    struct record;
    record* lit;

    void readcurrent(unsigned char const* data, unsigned long size);
    void readold(unsigned char const* data, unsigned long size);
};

} // namespace vek
