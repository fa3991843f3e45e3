// The camera element: the placement and view volume through which an effect is seen, the
// scene's ambient colour and the frustum bounds that engines project with.
#pragma once

#include "vek/api.h"
#include "vek/scene/element.h"
#include "vek/scene/types.h"
#include "vek/util/chunk.h"

namespace vek {

// An element of type 5, named "Main Camera" when made and whenever it is read. A camera of
// type 0 computes its frustum bounds from its field of view, near distance and the render's
// aspect; any other type keeps the bounds as set. Channels:
//   0 type, 1 fovy, 2 near, 3 far, 4 ambient red, green, blue (set takes three and keeps
//   alpha; get gives four, alpha last), 5 keypos (nine), 6 left, top, right, bottom,
//   7 standard (flag).
// Other channels go to the element base, so 1000 to 1017 work on a camera. The type is set
// by truncation toward zero keeping the low 16 bits; the flag is set when the value is not
// 0.0 and read as 1.0 or 0.0. A null values array is ignored.
class VEK_API camera : public element {
  public:
    camera();
    camera(unsigned short name, float start, float end, unsigned short modify,
           unsigned short parent);
    camera(camera const& other);
    camera& operator=(camera const& other);
    ~camera() override;

    element* clone() override;
    void set(unsigned short channel, unsigned long index, float* values) override;
    void set(unsigned short channel, float* values) override;
    void get(unsigned short channel, unsigned long index, float* values) override;
    void get(unsigned short channel, float* values) override;
    // Accepts "CAM2" and "CAM1" (which has no standard flag; the flag keeps its value).
    // Replaces the head and the stored fields, then names the camera "Main Camera". A payload
    // cut short gives the fields wholly inside it; the others keep their values. The frustum
    // bounds are not stored. Other chunks change nothing.
    void read(vekutil::chunk& c) override;
    // "CAM2": the head and 67 bytes of fields, then 19 zero bytes. Nothing is filled when the
    // block cannot be obtained.
    void write(vekutil::chunk& c) override;
    // A camera of type 0 computes its frustum from the render's aspect. Returns true; a null
    // render computes nothing.
    bool beginsequence(render* r) override;
    // As beginsequence, but only while some element modifies the camera.
    bool beginframe(render* r) override;

    // Equal when the element parts and every field, the frustum bounds included, are equal.
    bool operator==(camera const& other) const;
    bool operator!=(camera const& other) const;

    // top = near x tan(fovy / 2), computed in double precision and stored as a float;
    // bottom = -top, right = aspect x top, left = -right.
    void calcfrustrum(float aspect);

    void settype(unsigned short type);
    unsigned short gettype() const;
    void setviewvolume(viewvolume const& volume);
    void getviewvolume(viewvolume& out) const;
    // The camera's own fields, valid while the camera lives.
    viewvolume* getviewvolume();
    void setambient(color const& ambient);
    void getambient(color& out) const;
    color* getambient();
    void setstandard(bool standard);
    bool getstandard() const;
    void setkeypos(keypos const& placement);
    void getkeypos(keypos& out) const;
    keypos* getkeypos();

    // Degrees.
    void setfovy(float fovy);
    float getfovy() const;
    void setnear(float near);
    float getnear() const;
    void setfar(float far);
    float getfar() const;

    // Frustum bounds on the near plane.
    void setleft(float left);
    float getleft() const;
    void setright(float right);
    float getright() const;
    void settop(float top);
    float gettop() const;
    void setbottom(float bottom);
    float getbottom() const;

  private:
    struct record;
    record* cam;

    void init();
};

} // namespace vek
