// The sound track of a clip, decoded and resampled through FFmpeg's libraries into stereo
// floating-point samples at one rate.
#pragma once

#include <cstddef>
#include <string>

namespace vektool {

// Reads a file's first sound track from its start, sample by sample. Used from one thread.
class soundreader {
  public:
    soundreader();
    ~soundreader();
    soundreader(soundreader const&) = delete;
    soundreader& operator=(soundreader const&) = delete;

    // Opens the file at a native path and looks for a sound track. False, with problem set,
    // only when the file cannot be opened or read as media at all; a file without sound opens
    // and reads as silence.
    bool open(std::string const& path, std::string& problem);
    bool hassound() const;
    // The track's own sample rate; 0 without sound.
    int nativerate() const;

    // Passes over the track's first `packets` packets without decoding them, so that reading
    // begins with the next one; for before the first read.
    void passover(std::size_t packets);

    // Fills `frames` stereo samples (left and right interleaved) at `rate`, resampled and
    // mixed to stereo from the track's own rate and layout; silence past the track's end and
    // for a file without sound. The rate is fixed by the first read.
    void read(float* samples, std::size_t frames, int rate);

  private:
    struct record;
    record* m;
};

} // namespace vektool
