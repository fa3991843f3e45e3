// The desktop window of a build without SDL: panels are shown only as pictures.
#include "tools/vek/screenwindow.h"

namespace vektool {

bool showonscreen(panelhost&, std::string const&, std::string& problem) {
    problem = "this build of vek has no desktop window (built without SDL); use --png FILE";
    return false;
}

} // namespace vektool
