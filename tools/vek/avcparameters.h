// H.264 in MP4 and Matroska form: NAL units each led by a four-byte length, their parameter
// sets kept in an AVC decoder configuration record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vektool {

// Whether the record gives its NAL units four-byte lengths.
bool avcfourbytelengths(std::uint8_t const* record, std::size_t size);
// The record's sequence and picture parameter sets as length-led NAL units, ready to lead a
// packet so that a decoder takes them in-band; empty when the record is damaged.
std::vector<std::uint8_t> avcparametersets(std::uint8_t const* record, std::size_t size);
// Whether the length-led NAL units of a packet hold an IDR slice.
bool avcidrpicture(std::uint8_t const* data, std::size_t size);

} // namespace vektool
