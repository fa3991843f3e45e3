// Reads the fields of one JSON object of an effect source, naming the place of every fault.
#include "tools/vek/jsonfields.h"

#include <cmath>

#include "tools/vek/jsonerror.h"

namespace vektool {

// Reads typed fields out of a JSON object and throws a jsonerror naming the place of the first
// value that does not fit. A jsonfields holds the object and the path to it; its getters look keys
// up through find, which marks them as used, and those given a fallback return it when the key is
// absent. finish then reports a field that no getter asked for, so it has to be called last.
void fail(std::string const& path, std::string const& message) {
    throw jsonerror(path.empty() ? message : path + ": " + message);
}

float floatat(json const& value, std::string const& path) {
    float out = 0.0f;
    if (!tofloat(value, out)) {
        fail(path, "expected a number");
    }
    return out;
}

// Accepts a floating value without a fraction, so 3.0 passes as 3 and 3.5 is refused. Both limits
// are themselves allowed.
std::int64_t integerat(json const& value, std::string const& path, std::int64_t low,
                       std::int64_t high) {
    std::int64_t v = 0;
    if (value.is_number_integer()) {
        // An unsigned value above INT64_MAX is held at that maximum instead of wrapping to a
        // negative number, and then fails the range test for the limits used in this file.
        v = value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX)
                ? INT64_MAX
                : value.get<std::int64_t>();
    } else if (value.is_number_float() &&
               std::nearbyint(value.get<double>()) == value.get<double>() &&
               std::fabs(value.get<double>()) < 9.0e18) {
        // The cast is in range, because 9.0e18 lies below 2 to the 63rd, about 9.22e18. Infinity
        // fails that limit, and NaN fails the comparison with itself.
        v = static_cast<std::int64_t>(value.get<double>());
    } else {
        fail(path, "expected a whole number");
    }
    if (v < low || v > high) {
        fail(path,
             "expected a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return v;
}

std::vector<float> floatsat(json const& value, std::string const& path, std::size_t count) {
    // The count must match exactly; a short array is not filled up from a fallback.
    if (!value.is_array() || value.size() != count) {
        fail(path, "expected an array of " + std::to_string(count) + " numbers");
    }
    std::vector<float> out;
    for (std::size_t i = 0; i < count; ++i) {
        // The index goes into the path, so a bad third number of scale is reported at "scale[2]".
        out.push_back(floatat(value[i], path + "[" + std::to_string(i) + "]"));
    }
    return out;
}

jsonfields::jsonfields(json const& value, std::string path)
    : object(value), where(std::move(path)) {
    if (!object.is_object()) {
        fail(where, "expected an object");
    }
}

// A key of the outermost object stands alone; deeper ones are joined with a dot, as in
// "keypos.scale".
std::string jsonfields::pathof(char const* key) const {
    return where.empty() ? std::string(key) : where + "." + key;
}

// Does not mark the key as used, so a field that is merely tested for still counts as unknown in
// finish.
bool jsonfields::has(char const* key) const {
    return object.contains(key);
}

// The pointer leads into the object itself and holds only as long as that does.
json const* jsonfields::find(char const* key) {
    auto const it = object.find(key);
    if (it == object.end()) {
        return nullptr;
    }
    used.insert(key);
    return &*it;
}

json const& jsonfields::need(char const* key) {
    json const* v = find(key);
    if (v == nullptr) {
        // Names the path of the enclosing object, since a missing field has no place of its own.
        // fail throws, so v is not null below.
        fail(where, std::string("the field \"") + key + "\" is missing");
    }
    return *v;
}

float jsonfields::getfloat(char const* key, float fallback) {
    json const* v = find(key);
    return v == nullptr ? fallback : floatat(*v, pathof(key));
}

std::uint16_t jsonfields::getu16(char const* key, std::uint16_t fallback) {
    json const* v = find(key);
    // The range test makes the narrowing exact: 65536 is refused and does not wrap to 0.
    return v == nullptr ? fallback : std::uint16_t(integerat(*v, pathof(key), 0, 0xFFFF));
}

std::uint32_t jsonfields::getu32(char const* key, std::uint32_t fallback) {
    json const* v = find(key);
    return v == nullptr ? fallback : std::uint32_t(integerat(*v, pathof(key), 0, 0xFFFFFFFFll));
}

std::int32_t jsonfields::geti32(char const* key, std::int32_t fallback) {
    json const* v = find(key);
    return v == nullptr ? fallback : std::int32_t(integerat(*v, pathof(key), INT32_MIN, INT32_MAX));
}

bool jsonfields::getbool(char const* key, bool fallback) {
    json const* v = find(key);
    if (v == nullptr) {
        return fallback;
    }
    // Numbers do not stand in for booleans: 0 and 1 are refused.
    if (!v->is_boolean()) {
        fail(pathof(key), "expected true or false");
    }
    return v->get<bool>();
}

std::string jsonfields::gettext(char const* key, std::string const& fallback) {
    json const* v = find(key);
    if (v == nullptr) {
        // The fallback is returned without conversion, so it must already be in the Windows-1252
        // bytes that totext produces.
        return fallback;
    }
    if (!v->is_string()) {
        fail(pathof(key), "expected a string");
    }
    std::string bytes;
    if (!totext(v->get_ref<std::string const&>(), bytes)) {
        fail(pathof(key), "holds a character that Windows-1252 cannot store");
    }
    return bytes;
}

vek::point2d jsonfields::getpoint2d(char const* key, vek::point2d const& fallback) {
    json const* v = find(key);
    if (v == nullptr) {
        return fallback;
    }
    std::vector<float> const f = floatsat(*v, pathof(key), 2);
    return {f[0], f[1]};
}

vek::point3d jsonfields::getpoint3d(char const* key, vek::point3d const& fallback) {
    json const* v = find(key);
    if (v == nullptr) {
        return fallback;
    }
    std::vector<float> const f = floatsat(*v, pathof(key), 3);
    return {f[0], f[1], f[2]};
}

vek::color jsonfields::getcolor(char const* key, vek::color const& fallback) {
    json const* v = find(key);
    if (v == nullptr) {
        return fallback;
    }
    std::vector<float> const f = floatsat(*v, pathof(key), 4);
    return {f[0], f[1], f[2], f[3]};
}

vek::keypos jsonfields::getkeypos(char const* key, vek::keypos const& fallback) {
    json const* v = find(key);
    if (v == nullptr) {
        return fallback;
    }
    // The nested object gets its own path and its own set of used keys. A part that is absent
    // takes the matching part of the fallback, so a source may give just the position.
    jsonfields parts(*v, pathof(key));
    vek::keypos out;
    out.position = parts.getpoint3d("position", fallback.position);
    out.rotation = parts.getpoint3d("rotation", fallback.rotation);
    out.scale = parts.getpoint3d("scale", fallback.scale);
    // The outer finish sees just the key of the whole object, so a misspelled part has to be
    // caught here.
    parts.finish();
    return out;
}

// Has no fallback: an absent key is an error, raised by need.
std::vector<unsigned char> jsonfields::getbytes(char const* key) {
    std::vector<unsigned char> out;
    if (!tobytes(need(key), out)) {
        fail(pathof(key), "expected hex digits (a string or an array of strings)");
    }
    return out;
}

void jsonfields::finish() const {
    for (auto const& item : object.items()) {
        if (used.count(item.key()) == 0) {
            fail(where, "unknown field \"" + item.key() + "\"");
        }
    }
}

} // namespace vektool
