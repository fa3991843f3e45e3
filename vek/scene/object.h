// The object element: a triangle mesh with its surfaces, morph targets and placement, and the
// mesh file it is loaded from.
#pragma once

#include "vek/api.h"
#include "vek/scene/element.h"
#include "vek/scene/types.h"
#include "vek/util/chunk.h"
#include "vek/util/text.h"

namespace vek {

class effect;
class surface;

// An element of type 7. The mesh is a list of triangles that share no storage: triangle t is
// points 3t, 3t + 1 and 3t + 2, and the polygon count is the point count divided by 3,
// truncated (one or two trailing points belong to no triangle). Points at the same place are
// tied by share chains: each point's share is the next point of its chain, 0 ending it. Each
// triangle names a front and a back surface as positions in the object's surface list, whose
// entries hold the surfaces' element names (ids) and the surfaces themselves (pointers, not
// owned; the effect resolves them). Morph set i holds every point's position at morph
// stage i, for as many points as the object had when the sets were made (later changes of the
// point count leave the sets as they are: they reach only the points they hold). The object
// owns its arrays, morph sets and texts.
//
// Channels (the index is ignored; other channels, the element channels included, do
// nothing; a null values array is ignored):
//   1 dissolve (set clamps to 0.0 to 1.0), 2 morph (set clamps to 0.0 to the morph count),
//   3 keypos (nine), 4 pivot (three).
//
// Indexed setters ignore an index out of range (point, polygon, surface position or morph
// set not below its count); indexed getters then leave their output unchanged, or return 0,
// false or null.
class VEK_API object : public element {
  public:
    object();
    object(unsigned short name, float start, float end, unsigned short modify,
           unsigned short parent);
    // Copies every array, the morph sets, the surface list (pointers shared) and every field
    // except the placement saved during a frame.
    object(object const& other);
    object& operator=(object const& other);
    ~object() override;

    element* clone() override;
    void set(unsigned short channel, unsigned long index, float* values) override;
    void set(unsigned short channel, float* values) override;
    void get(unsigned short channel, unsigned long index, float* values) override;
    void get(unsigned short channel, float* values) override;
    // Accepts "OBJ1" only: the head, the file name (whose mesh file is read at once with
    // readfile), the master name, the settings and the surface ids (pointers null). Other
    // chunks change nothing. Settings missing from a short chunk keep their values, a text
    // running past it reads as empty, and the surface list holds only the ids present.
    void read(vekutil::chunk& c) override;
    // "OBJ1": the head, the settings and the surface ids, then 21 zero bytes. Nothing more is
    // written when the block cannot be obtained.
    void write(vekutil::chunk& c) override;
    // Forces the first frame to recompute the morph. Returns true.
    bool beginsequence(render* r) override;
    // Morph, point-deforming modifiers of render point 1, normals when the options light the
    // scene, then the flight rotation of a transition object without a parent. Returns true.
    bool beginframe(render* r) override;
    // Restores the placement that beginframe changed. Returns true.
    bool endframe(render* r) override;

    // Equal when the element parts, the counts, both file names, the settings, the surface
    // ids and, byte for byte, the positions, texture coordinates, colours, polygon surfaces
    // and morph sets are equal. Normals, shares, smoothing flags, the original flag, the
    // bounding box, the surface pointers and the engine's data take no part.
    bool operator==(object const& other) const;
    bool operator!=(object const& other) const;

    // Replaces the mesh by n zero-filled points (n / 3 polygons); the morph sets stay.
    void createpoints(unsigned long n);
    // Replaces the surface list by n entries, ids 0 and pointers null.
    void createsurfacelist(unsigned short n);
    // Replaces the morph sets: the count becomes n, and n zero-filled sets are made only when
    // n and the point count are both non-zero (otherwise there are no sets to reach).
    void createmorphsets(unsigned long n);

    void setpoint(unsigned long i, point3d const& p);
    void getpoint(unsigned long i, point3d& out) const;
    void setpointtexture(unsigned long i, point2d const& uv);
    void getpointtexture(unsigned long i, point2d& out) const;
    void setpointnormal(unsigned long i, point3d const& n);
    void getpointnormal(unsigned long i, point3d& out) const;
    void setpointcolor(unsigned long i, color const& c);
    void getpointcolor(unsigned long i, color& out) const;
    // Share indices are stored in 32 bits: the low 32 bits of share are kept.
    void setpointshare(unsigned long i, unsigned long share);
    unsigned long getpointshare(unsigned long i) const;
    void setpointsmooth(unsigned long i, bool smooth);
    bool getpointsmooth(unsigned long i) const;
    // Surface list positions, not element names.
    void setpolysurfacefront(unsigned long polygon, unsigned short surface);
    unsigned short getpolysurfacefront(unsigned long polygon) const;
    void setpolysurfaceback(unsigned long polygon, unsigned short surface);
    unsigned short getpolysurfaceback(unsigned long polygon) const;
    void setsurfaceid(unsigned short i, unsigned short id);
    unsigned short getsurfaceid(unsigned short i) const;
    void setsurfaceptr(unsigned short i, surface* s);
    surface* getsurfaceptr(unsigned short i) const;
    void setmorphpoint(unsigned long set, unsigned long point, point3d const& p);
    void getmorphpoint(unsigned long set, unsigned long point, point3d& out) const;

    // Point 3 x polygon + corner; corner below 3, polygon below the polygon count.
    void getpolypoint(unsigned long polygon, unsigned long corner, point3d& out) const;
    // The polygon's nine position floats, or null when out of range.
    float* getpolypoints(unsigned long polygon);
    // Three floats per point; null when out of range or when there are no sets.
    float* getmorphset(unsigned long set);

    unsigned long getpointcount() const;
    unsigned long getpolycount() const;
    unsigned short getsurfacecount() const;
    unsigned long getmorphcount() const;
    // The arrays themselves (null without points or sets); writing through them changes the
    // object. Positions, normals: three floats a point; texture coordinates: two; colours:
    // four; polygon surfaces: front and back interleaved.
    float* getpoints();
    float* getpointtextures();
    float* getpointnormals();
    float* getpointcolors();
    unsigned long* getpointshares();
    bool* getpointsmooths();
    unsigned short* getpolysurfaces();
    float** getmorphsets();

    // Standard path form.
    void setfilename(vekutil::text const& filename);
    vekutil::text const& getfilename() const;
    void setmastername(vekutil::text const& mastername);
    vekutil::text const& getmastername() const;
    void setkeypos(keypos const& placement);
    void getkeypos(keypos& out) const;
    // The object's own fields, valid while the object lives.
    keypos* getkeypos() const;
    // 0.0 is the first morph set, 1.0 the last. Setters store values as given.
    void setmorph(float morph);
    float getmorph() const;
    // 0.0 to 1.0: how far the object has dissolved.
    void setdissolve(float dissolve);
    float getdissolve() const;
    // The morph the points were last computed for; -1.0 forces a recalculation.
    void setlastmorph(float lastmorph);
    float getlastmorph() const;
    void setshadowself(bool shadowself);
    bool getshadowself() const;
    void setshadowcast(bool shadowcast);
    bool getshadowcast() const;
    void setshadowreceive(bool shadowreceive);
    bool getshadowreceive() const;
    void setmorphsurfaces(bool morphsurfaces);
    bool getmorphsurfaces() const;
    // A transition object whose parent name is 0 is turned by the options' flight rotation.
    void settransition(bool transition);
    bool gettransition() const;
    void setneednormals(bool neednormals);
    bool getneednormals() const;
    void setoriginal(bool original);
    bool getoriginal();
    void setpivot(point3d const& pivot);
    void getpivot(point3d& out) const;
    point3d* getpivot();
    // Opaque data of the rendering engine; not owned, shared by copies.
    void setenginedata(void* data);
    void* getenginedata();
    // The corners computed by the last calcboundingbox.
    void getboundingbox(point3d& first, point3d& second) const;

    // Points from the morph sets at the morph position, when it changed since the last call
    // (clamps the morph to 0.0 to 1.0); asks for new normals.
    void calcmorph();
    // Unnormalised face normals, then, when smooth, the average along share chains on smooth
    // surfaces. Clears the need for normals.
    void calcnormals(bool smooth);
    // Flags the points whose share partner lies on the same smooth surface facing the same way.
    void calcsmooths();
    // Does nothing: share chains come from the mesh file or setpointshare.
    void calcshares();
    // Texture coordinates by the front surface's projection. Points of a triangle without a
    // surface, or whose surface has projection type 0 or above 3, get (0, 0).
    void calctexture();
    // Always contains the origin: the first corner takes the smallest x, largest y and
    // smallest z, the second corner the opposite.
    void calcboundingbox();

    // The mesh file (magic "VEKO").

    // Loads the mesh from the first chunk of the file; a file that cannot be opened or has
    // another magic leaves the object unchanged.
    void readfile(vekutil::text const& name);
    // readfile, then makes the surfaces (and their media) that follow the mesh inside e under
    // new names drawn from e, and links them into the surface list. Stops quietly at the first
    // missing or unexpected chunk, keeping what was made; nothing follows a first chunk that
    // is not a mesh, and with a null e only the mesh is read.
    void readfileplus(vekutil::text const& name, effect* e);
    // Loads an "OBF1" chunk, replacing the mesh, morph sets and surface list (ids 0, pointers
    // null); the original flag only when its byte is present. Other chunks are ignored. A
    // point or morph set count that promises more than the chunk holds makes only the points
    // or complete sets present, and nothing after them is read.
    void readfilechunk(vekutil::chunk& c);
    // Fills c with the "OBF1" chunk; nothing more when the block cannot be obtained.
    void writefilechunk(vekutil::chunk& c);
    // The mesh chunk, then each surface of the list with its media element's chunk when it
    // has one. Nothing when the file cannot be created. An unresolved (null) surface ends the
    // list in the file, so that the surfaces written keep their list positions.
    void writefile(vekutil::text const& name);

  private:
    struct record;
    record* obj;

    void init();
    void cleanup();
    void copy(object const& other);
    bool compare(object const& other) const;
};

} // namespace vek
