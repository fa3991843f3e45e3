// The common base of every item in an effect: identity, span, links, channels and callbacks.
#pragma once

#include <vector>

#include "vek/api.h"
#include "vek/scene/head.h"
#include "vek/util/chunk.h"
#include "vek/util/text.h"

namespace vek {

class element;
class render;

// The link lists an element is given by its effect; the elements are not owned.
using elementlist = std::vector<element*>;

// Base class of every scene item. Values are reached through numbered channels of floats;
// the base answers the channels 1000 to 1017:
//   1000 element type, 1001 name, 1002 start, 1003 end, 1004 modify, 1005 parent,
//   1006 render flag, 1007 selected flag (all read and written);
//   read only: 1008 modify target, 1009 parent, 1010 modifier count, 1011 modifier at index,
//   1012 modifier named index, 1013 modifier list, 1014 child count, 1015 child at index,
//   1016 child named index, 1017 child list.
// Integer fields are set by truncating toward zero and keeping the low 16 bits; a value
// outside the 32-bit integer range, or not a number, sets 0. Flags are set when the value is
// not 0.0 and read as 1.0 or 0.0. A link is read as a number that is 0.0 exactly when the link
// is absent: the low 32 bits of its address with the lowest bit set, converted to float.
// A null values array is ignored.
class VEK_API element {
  public:
    element();
    element(unsigned short name, float start, float end, unsigned short modify,
            unsigned short parent);
    // Copies type, head and flags; the copy has no links and empty lists.
    element(element const& other);
    // Copies type, head and flags, clears both link targets, keeps this element's lists.
    element& operator=(element const& other);
    virtual ~element();

    // A new element of the same class equal to this one; the caller owns it.
    virtual element* clone() = 0;
    virtual void set(unsigned short channel, unsigned long index, float* values);
    virtual void set(unsigned short channel, float* values); // index 0
    // An unknown channel leaves values untouched.
    virtual void get(unsigned short channel, unsigned long index, float* values);
    virtual void get(unsigned short channel, float* values); // index 0
    // Loads the element from a chunk whose identifier it recognises; other chunks change
    // nothing.
    virtual void read(vekutil::chunk& c) = 0;
    // Fills c with the element's identifier, size and payload.
    virtual void write(vekutil::chunk& c) = 0;
    // The frame cycle; the base does nothing and returns false.
    virtual bool beginsequence(render* r);
    virtual bool beginframe(render* r);
    virtual bool endframe(render* r);
    virtual bool endsequence(render* r);

    // Equal when name, span, modify, parent and both flags are equal; the element type and
    // the text name take no part.
    bool operator==(element const& other) const;
    bool operator!=(element const& other) const;

    unsigned short getelementtype() const;
    unsigned short getname() const;
    float getstart() const;
    float getend() const;
    unsigned short getmodify() const;
    unsigned short getparent() const;
    vekutil::text const& gettextname() const;
    element* getmodifyptr() const;
    element* getparentptr() const;
    bool getselected() const;
    bool getrender() const;

    void setname(unsigned short name);
    void setstart(float start);
    void setend(float end);
    void setmodify(unsigned short modify);
    void setparent(unsigned short parent);
    void settextname(vekutil::text const& textname);
    void setmodifyptr(element* target);
    void setparentptr(element* parent);
    void setselected(bool selected);
    void setrender(bool render);

    unsigned long getmodifiercount() const;
    unsigned long getchildcount() const;
    // Null when i is not below the count.
    element* getmodifier(unsigned long i) const;
    element* getchild(unsigned long i) const;
    // The first in list order with that name, else null.
    element* getmodifierbyname(unsigned short name) const;
    element* getchildbyname(unsigned short name) const;
    // The lists themselves, for the effect to fill; never null.
    elementlist* getmodifiers();
    elementlist* getchildren();

  protected:
    void setelementtype(unsigned short type);
    head& gethead();

    // The stored element header: name, start, end, modify, parent (14 bytes, little-endian)
    // and the text name in its stored form; the class payload follows it.
    // Stores the header at p and returns the position after it (18 + text length bytes).
    unsigned char* writehead(unsigned char* p);
    // Replaces the head from the start of a payload of size bytes and returns the offset of
    // the class payload that follows it, at most size. Fields that lie wholly inside the
    // payload are taken; the rest keep their defaults, and a text name whose stored length
    // runs past the payload is left empty. Nothing outside the payload is read, and without a
    // block (data null) only the defaults are set and size is returned.
    unsigned long readhead(unsigned char* data, unsigned long size);

  private:
    struct record;
    record* m;

    void copy(element const& other);
};

} // namespace vek
