// `vek render`: renders a transition between two clips into PNG frames and a contact sheet.
#pragma once

#include <string>
#include <vector>

namespace vektool {

// The installed effect rendered when no EFFECT is given.
inline constexpr char const defaulteffect[] = "Cube";
// The contact sheet's file name inside the output folder; frames are frame0001.png, ...
inline constexpr char const contactname[] = "contact.png";

// Runs the command on the arguments after "render". Exit codes: 0 done, 1 a file could not be
// read or written (missing or damaged effect, unreadable clip, missing engine, output folder),
// 2 bad arguments. Messages go to standard error, the summary to standard output.
int rendercommand(std::vector<std::string> const& args);

// The command's usage text.
std::string renderusage();

} // namespace vektool
