// The effect document: one transition effect's header, icon and elements, its frame cycle and
// its effect file.
#pragma once

#include "vek/api.h"
#include "vek/util/chunk.h"
#include "vek/util/text.h"

namespace vekutil {
class file;
class image;
} // namespace vekutil

namespace vek {

class element;
class options;
class render;

// An effect holds its elements in eight lists, one per element type (0 options, 1 envelope,
// 2 plug-in, 3 media, 4 surface, 5 camera, 6 light, 7 object), each in the order the
// elements were added. The effect owns every element in its lists; the links between them
// (parent, modify target, object surfaces, surface media) are references that calcpointers
// recomputes from the elements' names. The render context is not owned.
//
// The allow text restricts the effect by keywords found anywhere in it: "NOROT", "NOLIGHT",
// "NOSHADOW", "NOSHINE" and "NOREV" switch the matching option off after every file read;
// "NOTRT" keeps the effect from the real-time engine.
//
// Every type argument below is 0 to 7 unless a contract says how other values are treated.
class VEK_API effect {
  public:
    effect();
    // Copies the header, icon, in-sequence flag and render reference, clones every element
    // into the same list in order, then resolves the links of the copy.
    effect(effect const& other);
    // Releases everything held first; nothing on self-assignment.
    effect& operator=(effect const& other);
    ~effect();

    // Equal when the four texts, bestpct and transition are equal, every list has the same
    // number of elements and the elements at the same positions are equal by the element
    // comparison (class data takes no part).
    bool operator==(effect const& other) const;
    bool operator!=(effect const& other) const;

    vekutil::text const& getname() const;
    void setname(vekutil::text const& name);
    vekutil::text const& getdesc() const;
    void setdesc(vekutil::text const& desc);
    // A position within the effect kept for the host; the library does not use it.
    float getbestpct() const;
    void setbestpct(float bestpct);
    vekutil::text const& getallow() const;
    void setallow(vekutil::text const& allow);
    // Kept for the host; the library does not use it. True in a new effect.
    bool gettransition() const;
    void settransition(bool transition);
    // The effect's own icon, valid while the effect lives.
    vekutil::image* geticon();
    // The first element of list 0 as of the last calcpointers (or null), cleared when that
    // element is destroyed.
    options* getoptions();
    void setrender(render* r);

    // The list itself, a vek::elementlist (see element.h), for engines that walk it.
    void* getlist(unsigned short type);
    unsigned long getlistcount(unsigned short type) const;
    // Null when i is not below the count.
    element* getlistitem(unsigned short type, unsigned long i) const;
    // The first element of the list with that name, else null.
    element* findlistitem(unsigned short type, unsigned short name) const;
    // findlistitem over the types 0 to 7 in order.
    element* finditem(unsigned short name) const;

    // The next free name of the type: one above the name of the list's last element, or
    // (type + 1) x 1000 for an empty list, raised until no element of that list has it.
    unsigned short newelementid(unsigned short type);
    // A new element of the type made with its class's five-argument constructor, not added to
    // any list; the caller owns it. Type 2 is made by the host's plug-in catalogue as an
    // element of the plug-in class plugid. Null for a type above 7, when the element cannot be
    // made, or for type 2 without a render context.
    element* newelement(unsigned short type, unsigned short name, float start, float end,
                        unsigned short modify, unsigned short parent, vekutil::text const& plugid);
    // The same, named newelementid(type).
    element* newelement(unsigned short type, float start, float end, unsigned short modify,
                        unsigned short parent, vekutil::text const& plugid);
    // The same, with name 0, span 0.0 to 0.0 and no links (to be read from a chunk next).
    element* newelement(unsigned short type, vekutil::text const& plugid);
    // Appends e to list type; the effect owns it from now on. A type above 7 is ignored (e is
    // then not taken). Links are resolved only by calcpointers.
    void addelement(unsigned short type, element* e);
    // Unlinks e, destroys its modifiers with it, releases its children (parent 0), removes it
    // from its type's list and deletes it, also when it was in no list. Nothing for null.
    void destroyelement(element* e);
    // destroyelement of the first element of list type with that name; a type above 7 or a
    // name not found is ignored.
    void destroyelement(unsigned short type, unsigned short name);
    // Gives e a text name that no other element of e's type list carries: its current name,
    // else that name followed by a blank and 1, 2, ...
    void uniquetextname(element* e);
    // Resolves every link by name: options reference, modify targets and modifiers, object
    // surfaces, surface media, parents and children.
    void calcpointers();

    // The frame cycle over every list in a fixed order; each returns true.
    // Media first, then one shared power-of-two texture size for all media images, then the
    // other lists in type order. A running sequence is ended first.
    bool beginsequence(render* r);
    // Switches off elements outside their span or whose modify target is off, then lets
    // every element that is on (and every plug-in) evaluate itself; plug-ins render at their
    // render points.
    bool beginframe(render* r);
    // endframe of every element that is on, then every element is on again.
    bool endframe(render* r);
    // Only while in a sequence: endsequence of every element. A null render is allowed.
    bool endsequence(render* r);

    // Whether the real-time engine can preview the effect, within the process-wide limits
    // "RTobjMAX", "RTpolyMAX", "RTtrackMAX", "RTbmpMAX" and "RTvidMAX" that the first call in
    // the process reads from the host's configuration key (defaults where the key lacks a
    // value or there is no render context). May load media pictures that are not loaded yet.
    bool canpreviewRT();
    // canpreviewRT, and nothing that the real-time engine cannot render: antialiasing, motion
    // blur, trails, shadows, render types other than 0, plug-ins, lights, a camera changed or
    // animated from the standard one, or a large still kept at its original size.
    bool canrenderRT();

    // Replaces the options element's values and head with the first chunk of
    // "{prodpath}:orgs:default.opt", then applies the allow keywords. Nothing without an
    // options element; nothing at all when the file is missing or empty.
    void readdefaults();

    // The effect file. Writing never changes the effect.

    // Writes the disk file name (magic "VEKE", folders made as needed): "HED2", "IMG1" (also
    // for an empty icon), then every element list by list in type order, a "PLG1" chunk
    // before each plug-in element. False only when the file cannot be created.
    bool write(vekutil::text const& name);
    // As write without the icon, into a stream the caller created in mode 1 and closes. False
    // at once when the stream reports an error.
    bool writeflatten(vekutil::file& f);
    // As writeflatten, preceded by the "SC3D" chunk when withscript is true and canpreviewRT
    // holds (the empty chunk, id 0 and size 0, when the builder produced no script).
    bool writeflatten2(vekutil::file& f, bool withscript);
    // Fills c with the "HED2" chunk.
    void writeheader(vekutil::chunk& c);
    // Fills c with the "SC3D" chunk of the real-time engine script (SC3D_BuildScript); c is
    // left as it was when the script is empty, as it is for a script too long to keep. Script
    // paths under the product folder begin with the macro "{rtprodpath}", which the engine
    // resolves, unless "RTfullpath" asks for full paths.
    void writesc3d(vekutil::chunk& c);

    // The whole effect, replacing the current contents (the render reference is kept).
    // After the chunks, in every case: calcpointers and readdefaults. True when the stream
    // ended cleanly (also for a file without chunks); false when the file cannot be opened or
    // has another magic, or at a damaged chunk, the chunks before it staying applied.
    bool read(vekutil::text const& name);
    // Only the header ("HED1" or "HED2"), the icon ("IMG1") or the options chunk ("OPT2"; an
    // "OPT1" chunk does not match), merged into the current contents; true also when the file
    // lacks the chunk.
    bool readheader(vekutil::text const& name);
    bool readicon(vekutil::text const& name);
    bool readoptions(vekutil::text const& name);
    // The whole effect from a stream the caller created in mode 0: replaces the contents,
    // applies every chunk, then calcpointers; readdefaults is not applied. True when the
    // stream's last code is 0 or 1.
    bool readflatten(vekutil::file& f);
    // Applies one chunk: a header, the icon, a "PLG1" plug-in id for the next chunk, or a new
    // element of the chunk's type added to its list and read from it. A chunk of another id
    // makes a plug-in element when a plug-in id is pending and is ignored otherwise; the
    // pending id is cleared after every element chunk.
    void processchunk(vekutil::chunk& c);

  private:
    struct record;
    record* m;

    void init();
    void cleanup();
    void copy(effect const& other);
    bool compare(effect const& other) const;
    // The file name with magic "VEKE": every chunk when wanted is 0, else only the first chunk
    // whose id is wanted ("HED1" also takes "HED2").
    bool readfile(vekutil::text const& name, unsigned long wanted);
};

} // namespace vek
