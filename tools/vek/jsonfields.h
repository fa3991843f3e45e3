// Reads the fields of one JSON object of an effect source, naming the place of every fault.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tools/vek/jsonvalue.h"
#include "vek/scene/types.h"

namespace vektool {

// A field that is left out takes the fallback given; a field of the wrong kind or out of range
// throws a jsonerror naming its path ("chunks[3].keypos.position"). finish throws for a key
// that no read asked for, so that a misspelt field is not silently dropped.
class jsonfields {
  public:
    // Throws unless value is an object.
    jsonfields(json const& value, std::string path);

    std::string const& path() const { return where; }
    std::string pathof(char const* key) const;
    bool has(char const* key) const;
    // The value of a field that must be there.
    json const& need(char const* key);

    float getfloat(char const* key, float fallback);
    std::uint16_t getu16(char const* key, std::uint16_t fallback);
    std::uint32_t getu32(char const* key, std::uint32_t fallback);
    std::int32_t geti32(char const* key, std::int32_t fallback);
    bool getbool(char const* key, bool fallback);
    // Windows-1252 bytes.
    std::string gettext(char const* key, std::string const& fallback);
    vek::point2d getpoint2d(char const* key, vek::point2d const& fallback);
    vek::point3d getpoint3d(char const* key, vek::point3d const& fallback);
    vek::color getcolor(char const* key, vek::color const& fallback);
    // An object of "position", "rotation" and "scale", each three floats.
    vek::keypos getkeypos(char const* key, vek::keypos const& fallback);
    std::vector<unsigned char> getbytes(char const* key);

    void finish() const;

  private:
    json const& object;
    std::string where;
    std::set<std::string> used;

    json const* find(char const* key);
};

// The same conversions for a value that is not a field of an object (array items).
float floatat(json const& value, std::string const& path);
std::int64_t integerat(json const& value, std::string const& path, std::int64_t low,
                       std::int64_t high);
std::vector<float> floatsat(json const& value, std::string const& path, std::size_t count);

[[noreturn]] void fail(std::string const& path, std::string const& message);

} // namespace vektool
