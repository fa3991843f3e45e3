// The panel command: a plug-in's settings panel on the desktop or in a picture.
#include "tools/vek/panelcommand.h"

#include <cstdio>

#include "plugins/pictures/picturefile.h"
#include "tools/vek/panelhost.h"
#include "tools/vek/product.h"
#include "tools/vek/renderhost.h"
#include "tools/vek/screenwindow.h"
#include "vek/gui/desktop.h"
#include "vek/gui/dialog.h"

namespace vektool {

namespace {

// Checks the arguments, then prepares the product, the configuration and the panel in that order,
// and ends by writing the panel's picture or showing it on the desktop. The first step that fails
// ends the command through fail with status 1, mostly with the text the step left in problem.
char const usage[] =
    "usage: vek panel PLUGIN [--png FILE]\n"
    "\n"
    "Shows the settings panel of the plug-in PLUGIN (its catalogue name, such as\n"
    "\"Soft Engine\") in a window on the desktop; changes are kept in the configuration\n"
    "and used by the next render. With --png FILE the panel is not shown: its picture is\n"
    "written to FILE as a PNG file.\n";

int fail(std::string const& message) {
    std::fprintf(stderr, "vek panel: %s\n", message.c_str());
    return 1;
}

} // namespace

int panelcommand(std::vector<std::string> const& args) {
    std::string plugin;
    std::string png;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Arguments are taken from left to right, so an error in an earlier one is reported before
        // a later --help is seen.
        if (args[i] == "--help" || args[i] == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (args[i] == "--png") {
            if (i + 1 == args.size()) {
                return fail("--png needs a file name");
            }
            // The next argument is taken whatever it looks like, even "--help"; a repeated --png
            // replaces the earlier name.
            png = args[++i];
        } else if (plugin.empty()) {
            plugin = args[i];
        } else {
            return fail("unexpected argument \"" + args[i] + "\"\n" + usage);
        }
    }
    if (plugin.empty()) {
        return fail("which plug-in?\n" + std::string(usage));
    }

    std::string problem;
    if (useproduct(problem).empty()) {
        return fail(problem);
    }
    renderhost host;
    if (!host.openconfiguration()) {
        return fail("cannot open or make the configuration key HKEY_CURRENT_USER\\" +
                    std::string(configurationkey) + " (is the configuration store damaged?)");
    }
    // The panel is built on host, which is declared first and so is destroyed after it.
    panelhost panel(host);
    if (!panel.open(plugin, problem)) {
        return fail(problem);
    }
    if (!png.empty()) {
        vekutil::image const* picture = vekgui::windowpicture(panel.window().gethandle());
        if (picture == nullptr || !vekpictures::writepngfile(png, *picture, problem)) {
            return fail("cannot write \"" + png + "\": " + problem);
        }
        return 0;
    }
    // Returns once the window is closed. In a build without SDL it fails at once with a message
    // pointing to --png.
    if (!showonscreen(panel, plugin + " settings", problem)) {
        return fail(problem);
    }
    return 0;
}

} // namespace vektool
