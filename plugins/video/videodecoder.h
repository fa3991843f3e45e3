// Video files decoded frame by frame through FFmpeg's libraries into BGRA pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "vek/util/image.h"

namespace vekvideo {

// The largest picture side a video may claim; larger claims are refused before any memory is
// taken for the picture.
inline constexpr int maxpictureside = 16384;

// The largest single allocation FFmpeg's libraries may make in a process that opens videos
// (a plane of the largest picture in 16 bits); a file whose headers ask for more is refused.
inline constexpr std::size_t largestallocation = std::size_t(maxpictureside) * maxpictureside * 2;

// A ratio of two integers; den is never 0 in what the decoder reports.
struct rational {
    std::int64_t num = 0;
    std::int64_t den = 1;
};

enum class fieldorder { progressive, topfirst, bottomfirst, unknown };
enum class colormatrix { bt601, bt709, bt2020 };
enum class colorrange { limited, full };

// What open learns about a file's video stream. Sizes are those of the pictures delivered:
// after the rotation that the file asks for.
struct streaminfo {
    int width = 0;
    int height = 0;
    int codedwidth = 0; // the decoded picture, before rotation
    int codedheight = 0;
    int rotation = 0; // clockwise degrees applied to the decoded picture: 0, 90, 180 or 270
    rational sampleaspect{1, 1};     // of a delivered pixel (width over height)
    rational framerate{25, 1};       // the nominal rate, frames per second
    rational timebase{1, 25};        // of the stream's timestamps
    std::int64_t framecount = 0;     // frames at the nominal rate that the duration holds
    std::int64_t picturecount = 0;   // pictures stored in the file (differs for variable rates)
    double duration = 0.0;           // seconds, from the first picture to the end of the last
    std::int64_t firsttimestamp = 0; // the first picture's presentation time, in timebase units
    bool variablerate = false;       // pictures not evenly spaced at the nominal rate
    fieldorder fields = fieldorder::progressive; // as the first picture says, else the file
    colormatrix matrix = colormatrix::bt709;     // as tagged; untagged: BT.709 above 576 lines
    colorrange range = colorrange::limited;      // as tagged; untagged YUV: limited
    std::string codecname;
};

// One open video file and its own decoder. Every object keeps its own demuxer, decoder and
// converter and shares nothing mutable with another, so two objects may read one file on two
// threads. An object is used from one thread at a time.
//
// Frames are chosen by presentation time. The nominal frame k of a stream lies k / framerate
// seconds after its first picture; the frame delivered for a time t (seconds after the first
// picture) is the last picture that starts before t plus half a nominal frame, so containers
// that round timestamps, variable-rate files and files whose first timestamp is not 0 give the
// right picture. Asking for the frame after the one delivered decodes on from where the
// decoder stands; any other frame seeks to the keyframe before it and decodes forward.
//
// Pictures are delivered as BGRA (type 18, row 0 the top row; alpha 255 unless the pictures
// carry their own) converted with the
// stream's matrix and range and rotated as the file asks. Damaged packets inside a stream do
// not stop decoding: the decoder conceals what it can, the frame shown stays the last good
// one, and concealedcount counts them.
class videodecoder {
  public:
    videodecoder();
    ~videodecoder();
    videodecoder(videodecoder const&) = delete;
    videodecoder& operator=(videodecoder const&) = delete;
    videodecoder(videodecoder&& other) noexcept;
    videodecoder& operator=(videodecoder&& other) noexcept;

    // Decoding threads of objects opened afterwards: 0 (the default) lets the decoder use one
    // per core, 1 decodes on the calling thread alone.
    void setthreadcount(int count);
    // The largest picture area, in pixels, that files opened afterwards may claim (at most and
    // by default maxpictureside squared); larger claims are refused as too large.
    void setmaxpixels(std::int64_t pixels);

    // Opens the file at a native path, closing what was open. False, with problem() naming
    // what is wrong in words for people (the file is missing or empty, is no video, has no
    // video stream, is truncated or damaged, holds no frames, uses a codec that cannot be
    // decoded, claims a picture larger than maxpictureside), and the object closed.
    bool open(std::string const& path);
    void close();
    bool isopen() const;
    streaminfo const& getinfo() const;

    // The nominal frame index into a picture of the stream's display size: target is made
    // an owned BGRA top-down picture of that size (its buffer reused when it already is one),
    // or a BGRA buffer of stride bytes a row (at least 4 × width) is filled. Indexes below 0
    // give the first frame, past the end the last. False, with problem() set, when nothing is
    // open or no picture could be decoded at all.
    bool readframe(std::int64_t index, vekutil::image& target);
    bool readframe(std::int64_t index, unsigned char* bgra, std::size_t stride);
    // The same for a time given as ticks of a clock of tickrate ticks a second (ticks 0 is
    // the first picture).
    bool readframeat(std::int64_t ticks, rational tickrate, vekutil::image& target);
    bool readframeat(std::int64_t ticks, rational tickrate, unsigned char* bgra,
                     std::size_t stride);
    // The same for a time in seconds after the first picture.
    bool readframeattime(double seconds, vekutil::image& target);

    // Which stored picture the last read delivered: its number in presentation order (0 the
    // first) and its start in seconds after the first picture; -1 before any read.
    std::int64_t getdeliveredpicture() const;
    double getdeliveredtime() const;

    // Pictures the decoder concealed or could not decode since open.
    std::int64_t getconcealedcount() const;
    // Packets decoded since open (every read of a frame after the first decodes on from the
    // decoder's position or from the keyframe before it).
    std::int64_t getdecodedcount() const;

    // What went wrong in the last failed open or read.
    std::string const& problem() const;

  private:
    struct record;
    record* m;
};

} // namespace vekvideo
