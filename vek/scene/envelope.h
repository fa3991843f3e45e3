// An envelope: keyed values over the course of an effect, pushed into one channel of another
// element at every frame.
#pragma once

#include <cstddef>

#include "vek/api.h"
#include "vek/scene/element.h"
#include "vek/scene/envkey.h"
#include "vek/util/chunk.h"

namespace vek {

// An element of type 1. Its target is its modify element, the channel it drives is its
// attribute. The curve is a tension/continuity/bias Hermite spline over the keys' times, with
// linear and step segments as alternatives. It has no channels of its own: set and get reach
// the element channels only.
class VEK_API envelope : public element {
  public:
    envelope();
    envelope(unsigned short name, float start, float end, unsigned short modify,
             unsigned short parent);
    envelope(envelope const& other);
    envelope& operator=(envelope const& other);
    ~envelope() override;

    element* clone() override;
    // Accepts "ENV1" only; replaces the head, the attribute and all keys. A payload cut short
    // keeps what lies wholly inside it: the keys read are those complete before its end.
    void read(vekutil::chunk& c) override;
    // "ENV1": the head, the attribute, the key count and the keys; the chunk is one byte
    // longer than its content and that byte is zero. Nothing is filled when the block cannot
    // be obtained.
    void write(vekutil::chunk& c) override;
    // Makes the keys start at 0.0 and end at 1.0 by adding linear copies of the first and
    // last keys there. Returns true.
    bool beginsequence(render* r) override;
    // Pushes the curve at the render's percent into the attribute channel of the modify
    // target, through its two-argument set. Positions of the ten-value buffer that the keys
    // do not fill are pushed as 0.0. Without a render or a target nothing is pushed. Returns
    // true.
    bool beginframe(render* r) override;

    // Equal when the element parts, the attributes and all keys are equal.
    bool operator==(envelope const& other) const;
    bool operator!=(envelope const& other) const;

    void setattribute(unsigned short attribute);
    unsigned short getattribute() const;

    // Discards all keys, then makes n default keys.
    void createkeys(unsigned long n);
    unsigned long getkeycount() const;
    // Copies key i into out; out is left unchanged when i is not below the count.
    void getkey(unsigned long i, envkey& out) const;
    // Copies the first key within 0.001 of time into out; false when there is none.
    bool getkey(float time, envkey& out) const;
    // Replaces key i; nothing when i is not below the count.
    void setkey(unsigned long i, envkey const& k);
    // Replaces the first key within 0.001 of k's time; nothing when there is none.
    void setkey(envkey const& k);
    // Replaces the first key within 0.001 of k's time and returns 0, or places k before the
    // first key later than it and returns its position.
    unsigned long insertkey(envkey const& k);
    // A single key is removed whatever its time; otherwise the first key at exactly time is
    // removed, and nothing changes when no key is at exactly time.
    void deletekey(float time);

    // Writes the curve's values at time into out, as many as the earlier key of the segment
    // has and the later one also carries; nothing when there are no keys. Outside the keys
    // the nearest segment is extended. A segment of zero length is evaluated at its start
    // for a time before it and at its end otherwise. A neighbour key that lacks a value, or
    // whose time leaves a tangent no span, gives that tangent the form it has at the ends.
    void calculate(float time, float* out) const;

  private:
    struct record;
    record* env;

    // Position of the first key within 0.001 of time, or the key count when there is none.
    std::size_t findkey(float time) const;
    void readkeys(unsigned char* p, unsigned long room, unsigned long stated);
};

} // namespace vek
