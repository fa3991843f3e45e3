// The frei0r entry points of a vek transition module. The same file, installed under the name
// vek_<item>.so, stands for the installed effect of that item (moduleeffect.h). No exception
// leaves an entry point: the host is C.
extern "C" {
#include <frei0r.h>
}

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "plugins/frei0r/moduleeffect.h"
#include "plugins/frei0r/parameters.h"
#include "plugins/frei0r/transition.h"

// C linkage keeps each name unmangled for the host's symbol lookup, and default visibility exports
// it even when the rest of the module is built hidden.
#define VEK_FREI0R_ENTRY extern "C" __attribute__((visibility("default")))

// f0r_get_param_info passes the table's type values to the host unchanged, so they must equal
// frei0r's own.
static_assert(vekfrei0r::booltype == F0R_PARAM_BOOL && vekfrei0r::doubletype == F0R_PARAM_DOUBLE);

namespace {

void report(std::string const& problem) {
    std::fprintf(stderr, "%s: %s\n", vekfrei0r::thiseffect().name.c_str(), problem.c_str());
}

// Valid only for a handle that f0r_construct returned, since the cast checks nothing.
vekfrei0r::transition* instanceof (f0r_instance_t instance) {
    return static_cast<vekfrei0r::transition*>(instance);
}

// Runs work, turning an exception into a message.
template <typename work> void guarded(work&& w) {
    // A caller's result keeps the value it had before the throw: f0r_init then returns 0 and
    // f0r_construct null.
    try {
        w();
    } catch (std::exception const& e) {
        report(std::string("unexpected failure: ") + e.what());
    } catch (...) {
        report("unexpected failure");
    }
}

} // namespace

VEK_FREI0R_ENTRY int f0r_init() {
    int ready = 0;
    guarded([&] {
        // An effect with a problem still counts as ready here. The problem is reported when the
        // host asks for an instance.
        vekfrei0r::thiseffect();
        ready = 1;
    });
    return ready;
}

VEK_FREI0R_ENTRY void f0r_deinit() {}

VEK_FREI0R_ENTRY void f0r_get_plugin_info(f0r_plugin_info_t* info) {
    guarded([&] {
        vekfrei0r::moduleeffect const& effect = vekfrei0r::thiseffect();
        // The host receives pointers into the effect's strings, not copies, so the effect must
        // outlive the host's use of them.
        info->name = effect.name.c_str();
        info->author = "vek";
        info->plugin_type = F0R_PLUGIN_TYPE_MIXER2;
        info->color_model = F0R_COLOR_MODEL_BGRA8888;
        info->frei0r_version = FREI0R_MAJOR_VERSION;
        info->major_version = VEK_VERSION_MAJOR;
        info->minor_version = VEK_VERSION_MINOR;
        info->num_params = vekfrei0r::parametercount;
        info->explanation = effect.explanation.c_str();
    });
}

VEK_FREI0R_ENTRY void f0r_get_param_info(f0r_param_info_t* info, int index) {
    // An index outside the table leaves info untouched.
    if (info == nullptr || index < 0 || index >= vekfrei0r::parametercount) {
        return;
    }
    vekfrei0r::parameter const& p = vekfrei0r::parameters[index];
    info->name = p.name;
    info->type = p.type;
    info->explanation = p.explanation;
}

VEK_FREI0R_ENTRY f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
    f0r_instance_t made = nullptr;
    guarded([&] {
        vekfrei0r::moduleeffect const& effect = vekfrei0r::thiseffect();
        if (!effect.problem.empty()) {
            report(effect.problem);
            return;
        }
        std::string problem;
        // release() passes ownership to the host, which gives it back through f0r_destruct. A null
        // result means make refused, with the reason in problem.
        made = vekfrei0r::transition::make(effect.file, width, height, problem).release();
        if (made == nullptr) {
            report(problem);
        }
    });
    return made;
}

VEK_FREI0R_ENTRY void f0r_destruct(f0r_instance_t instance) {
    // Deleting null does nothing, so a null instance needs no check.
    guarded([&] { delete instanceof (instance); });
}

VEK_FREI0R_ENTRY void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
    if (instance == nullptr || param == nullptr) {
        return;
    }
    // frei0r passes both booleans and doubles as a double, so one cast serves either type.
    instanceof (instance)->setparameter(index, *static_cast<double const*>(param));
}

VEK_FREI0R_ENTRY void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
    if (instance == nullptr || param == nullptr) {
        return;
    }
    *static_cast<double*>(param) = instanceof (instance)->getparameter(index);
}

VEK_FREI0R_ENTRY void f0r_update2(f0r_instance_t instance, double, uint32_t const* inframe1,
                                  uint32_t const* inframe2, uint32_t const*, uint32_t* outframe) {
    if (instance == nullptr) {
        return;
    }
    // The host's time and third frame are ignored: progress arrives as a parameter. This entry
    // point returns nothing, so a failed frame shows only as a message on stderr.
    guarded([&] {
        std::string problem;
        instanceof (instance)->update(inframe1, inframe2, outframe, problem);
        if (!problem.empty()) {
            report(problem);
        }
    });
}
