// `vek render`: renders a transition between two clips into PNG frames and a contact sheet.
#pragma once

#include <string>
#include <vector>

#include "plugins/video/videodecoder.h"
#include "vek/scene/time.h"

namespace vektool {

// The installed effect rendered when no EFFECT is given.
inline constexpr char const defaulteffect[] = "Cube";
// The contact sheet's file name inside the output folder; frames are frame0001.png, ...
inline constexpr char const contactname[] = "contact.png";

// Runs the command on the arguments after "render". Exit codes: 0 done, 1 a file could not be
// read or written (missing or damaged effect, unreadable clip, missing engine, output folder),
// 2 bad arguments. Messages go to standard error, the summary to standard output.
int rendercommand(std::vector<std::string> const& args);

// The steps of a render that other commands share; each prints its message and is false when
// the command cannot go on (exit status 1).
class renderhost;
struct clipfile;
class clipfeed;
struct renderjob;
// Finds the product folder and registers it as "prodpath"; before any host is made.
bool openproductfolder(std::string& product);
// Opens the host's configuration and reads the effect that the argument names (a file, a JSON
// source, else an installed effect) into the host's render, checked as vek check does (errors
// stop, warnings are printed); effectname is the effect's own name, quoted for people.
bool openeffect(renderhost& host, std::string const& argument, std::string& effectname);
// Begins the render's sequence, black behind the scene; false when no engine can draw it.
bool startsequence(renderhost& host, std::string const& product);

// The clock of a sequence of `frames` frames at `fps`: one sample a frame, the last frame at
// the end of the effect.
vek::time sequenceclock(unsigned long frames, vekvideo::rational fps);
// Says once that a clip of another shape than the job's frame is fitted into it.
void noteaspect(clipfile const& clip, char const* name, renderjob const& job);

// Says how many damaged pictures of a video the feed concealed, when there were any.
void noteconcealed(clipfeed const& feed, std::string const& path);

// The command's usage text.
std::string renderusage();

} // namespace vektool
