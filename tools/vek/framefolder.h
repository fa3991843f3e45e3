// The folder of PNG frames (frame0001.png, ...) and the contact sheet that `vek render` writes.
#pragma once

#include <string>

#include "vek/util/image.h"

namespace vektool {

class framefolder {
  public:
    // The file name of frame `number` (counted from 1): frame0001.png.
    static std::string framename(unsigned long number);

    // Makes the folder when it is missing. False with problem set when it cannot be made or
    // is no folder.
    bool open(std::string const& folder, unsigned long frames, std::string& problem);
    std::string const& path() const { return folder; }

    // Encodes the frame (counted from 0) and writes it whole under its name, replacing the
    // file of an earlier run. Frames of different indexes may be written at once on threads.
    // False with problem naming the file and the system's reason.
    bool write(unsigned long index, vekutil::image const& frame, std::string& problem) const;

    // Writes the contact sheet, then removes the frame files that an earlier run left and this
    // one did not write (frameNNNN.png numbered past this run's frames), and nothing else.
    bool finish(vekutil::image const& sheet, std::string& problem) const;

  private:
    std::string folder;
    unsigned long frames = 0;
};

} // namespace vektool
