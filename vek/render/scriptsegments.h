// Writes the timed segments of the real-time engine's script: every envelope key as the span
// of the effect over which a channel reaches the key's value.
#pragma once

#include "vek/render/scriptwriter.h"

namespace vek {

class envelope;
class object;
class options;
class surface;

// Used by the script builder only; not part of the library's interface. The options give the
// holds and the reverse switch that reshape every span and the flight rotation of transition
// objects. Envelopes are read, never changed.
//
// Keys of a type other than spline, linear and step are written with the spline's code.
class scriptsegments {
  public:
    scriptsegments(scriptwriter& out, options const& settings);

    // Turns (x, y) by an angle in degrees, every product rounded to single precision.
    static void rotate(float degrees, float& x, float& y);
    // Moves a position off the engine's axes by an amount that grows as z comes nearer.
    static void nudge(float& x, float& y, float z);

    // The envelopes among the object's modifiers, for its surface index j under the element
    // number n (only dissolve envelopes for j of 1 and above).
    void writeobject(object& obj, unsigned short j, unsigned long n);
    // The envelopes among the surface's modifiers, for a surface of obj under number n.
    void writesurface(surface& srf, object const& obj, unsigned long n);
    // The light-direction envelopes among the options element's modifiers, under number n.
    void writelightdirection(options& opts, unsigned long n);

  private:
    scriptwriter& out;
    options const& settings;

    void writedissolve(envelope const& env, object const& obj, unsigned long n);
    void writemorph(envelope const& env, unsigned long n);
    void writeplacement(envelope const& env, object const& obj, unsigned long n);
    void writesurfacekeys(envelope const& env, object const& obj, unsigned long n);
    // One "Timed(" line for the span a to b, with the hold lines and the squeeze into the
    // held part of the effect.
    void writesegment(float a, float b, long code, unsigned long n, char const* channel,
                      float value, float const* spline);
    void writeline(float a, float b, long code, unsigned long n, char const* channel, float value,
                   float const* spline);
};

} // namespace vek
