// The joining of `vek join`, part of the command's video half.
#pragma once

#include "tools/vek/renderjob.h"

namespace vektool {

// Joins the video clips job.from and job.to through the transition job.effect into the video
// file job.out, as `vek join` describes; the exit status of the command. A build without
// video support says so, naming the output, and returns 1.
int joinclips(renderjob job);

} // namespace vektool
