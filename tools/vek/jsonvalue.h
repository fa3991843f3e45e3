// Stored values as JSON values and back: floats to the bit, texts in Windows-1252, hex bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vektool {

using json = nlohmann::ordered_json;

// The shortest decimal that reads back as exactly this float. Non-finite values, which JSON
// cannot hold as numbers, become the strings "nan", "inf" and "-inf" for the usual bit patterns
// and "0x" with the eight hex digits of the bits for any other.
json floatvalue(float value);
// The float a value stands for (a number, or one of the strings floatvalue makes); false when it
// is neither.
bool tofloat(json const& value, float& out);

// A stored text (Windows-1252 bytes) as UTF-8. Every byte has its own character: the five bytes
// that Windows-1252 leaves undefined stand for the control characters of the same number.
json textvalue(std::string const& bytes);
// A stored text for people to read: in double quotes, as UTF-8, every control character
// (C0, DEL and C1) and every quote and backslash escaped as in JSON, so that no text from a
// file can move a terminal's cursor or change its colours.
std::string quotedtext(std::string const& bytes);
// The Windows-1252 bytes of a UTF-8 string; false when it holds a character that has no byte.
bool totext(std::string const& utf8, std::string& bytes);

// Bytes as hex strings of at most perline bytes each (an empty array for no bytes).
json hexlines(unsigned char const* data, std::size_t size, std::size_t perline);
// The bytes of such an array (or of one hex string); false for anything else.
bool tobytes(json const& value, std::vector<unsigned char>& out);

// A chunk identifier as its four characters when they are printable ASCII (other than a quote
// or a backslash), else as "0x" and eight hex digits of its value.
std::string idtext(std::uint32_t id);
bool toid(std::string const& text, std::uint32_t& id);

} // namespace vektool
