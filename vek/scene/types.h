// The small value records shared by the scene model: points, colours, rectangles, key positions,
// and the element types.
#pragma once

namespace vek {

// The type of an element (element::getelementtype), also the index of the effect's element
// list that holds it. New names of type t are drawn from (t + 1) x 1000 upward.
enum elementtype : unsigned short {
    optionstype = 0,
    envelopetype = 1,
    plugintype = 2,
    mediatype = 3,
    surfacetype = 4,
    cameratype = 5,
    lighttype = 6,
    objecttype = 7,
};

// The number of element types, and of the effect's element lists.
inline constexpr unsigned short elementtypecount = 8;

struct point2d {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(point2d const&) const = default;
};

struct point3d {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    bool operator==(point3d const&) const = default;
};

// Alpha 1.0 is opaque.
struct color {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;
    bool operator==(color const&) const = default;
};

// Width is right - left, height is bottom - top.
struct rectangle {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    bool operator==(rectangle const&) const = default;
};

// Position, three rotation angles and scale: nine consecutive floats.
struct keypos {
    point3d position;
    point3d rotation;
    point3d scale;
    bool operator==(keypos const&) const = default;
};

// Vertical field of view in degrees, near and far planes.
struct viewvolume {
    float fovy = 0.0f;
    float near = 0.0f;
    float far = 0.0f;
    bool operator==(viewvolume const&) const = default;
};

} // namespace vek
