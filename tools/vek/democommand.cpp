// `vek demo`: an envelope of spline, linear and step keys, evaluated across an effect.
#include "tools/vek/democommand.h"

#include <cstdio>

#include "vek/scene/envelope.h"
#include "vek/scene/envkey.h"
#include "vek/util/chunk.h"

namespace vektool {

namespace {

// Builds an envelope from a small table of keys, prints the keys, lets beginsequence prepare them
// and samples the result. makedemo turns the table into the envelope, showkeys lists it, and demo
// runs the steps in order: the keys are shown as entered before beginsequence, and the values are
// calculated after it. The exit status is 0, 1 when the envelope's chunk has no data, or 2 for
// unwanted arguments.
struct keyspec {
    float time;
    float value;
    unsigned short type;
    // x is the tension, y the continuity and z the bias, which is how showkeys labels them.
    vek::point3d spline;
    char const* shape;
};

// A spline through four keys with differing tension, continuity and bias, then a linear and
// a step segment; its ends lie inside the effect so that beginsequence has work to do.
keyspec const demokeys[] = {
    {0.1f, 0.0f, 0, {0.0f, 0.0f, 0.0f}, "spline"},
    {0.3f, 8.0f, 0, {0.5f, 0.0f, 0.0f}, "spline, tension 0.5"},
    {0.45f, 3.0f, 0, {0.0f, -0.5f, 0.0f}, "spline, continuity -0.5"},
    {0.6f, 6.0f, 0, {0.0f, 0.0f, 0.8f}, "spline, bias 0.8"},
    {0.75f, 1.0f, 1, {0.0f, 0.0f, 0.0f}, "linear"},
    {0.9f, 5.0f, 2, {0.0f, 0.0f, 0.0f}, "step"},
};

vek::envelope makedemo() {
    vek::envelope e(2001, 0.0f, 1.0f, 0, 0);
    e.settextname("Demo");
    for (keyspec const& s : demokeys) {
        // Made for one value, the one stored at index 0 below.
        vek::envkey k(1);
        k.settime(s.time);
        k.setvalue(0, s.value);
        k.settype(s.type);
        k.setspline(s.spline);
        e.insertkey(k);
    }
    return e;
}

void showkeys(vek::envelope const& e) {
    std::printf("  %-6s %8s  %s\n", "time", "value", "segment arriving");
    char const* const shapes[] = {"spline", "linear", "step"};
    for (unsigned long i = 0; i < e.getkeycount(); ++i) {
        vek::envkey k;
        e.getkey(i, k);
        vek::point3d const& s = *k.getspline();
        unsigned short const type = k.gettype();
        // The first key has no segment arriving at it, so it shows a dash; a type past the table
        // shows a question mark instead of reading beyond shapes.
        std::printf("  %-6.3f %8.3f  %s", k.gettime(), k.getvalue(0),
                    i == 0     ? "-"
                    : type < 3 ? shapes[type]
                               : "?");
        if (i > 0 && type == 0) {
            std::printf(" (t %.1f, c %.1f, b %.1f)", s.x, s.y, s.z);
        }
        std::printf("\n");
    }
}

int demo() {
    vek::envelope e = makedemo();
    std::printf("vek: an envelope of %lu keys, one value each\n", e.getkeycount());
    showkeys(e);
    e.beginsequence(nullptr);
    std::printf("\nafter beginsequence: %lu keys, from 0.0 to 1.0\n\n", e.getkeycount());
    std::printf("  %-6s %8s\n", "time", "value");
    // Counting in whole numbers gives exactly eleven rows and ends on 10 / 10 = 1.0, where adding
    // 0.1 again and again would gather rounding errors.
    for (int i = 0; i <= 10; ++i) {
        float const x = float(i) / 10.0f;
        // Zeroed anew for each row; the demo's keys carry one value, so out[0] is the one to
        // print.
        float out[10] = {};
        e.calculate(x, out);
        std::printf("  %-6.1f %8.4f\n", x, out[0]);
    }
    vekutil::chunk c;
    e.write(c);
    if (c.data == nullptr) {
        std::fprintf(stderr, "vek: no memory for the envelope chunk\n");
        return 1;
    }
    std::printf("\n\"ENV1\" chunk: %u bytes\n", unsigned(c.size));
    return 0;
}

} // namespace

int democommand(std::vector<std::string> const& args) {
    char const usage[] = "usage: vek demo\n"
                         "\n"
                         "Prints an envelope of keys, its values from 0.0 to 1.0 in steps of\n"
                         "0.1 and the size of its stored chunk.\n";
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (!args.empty()) {
        std::fprintf(stderr, "vek demo: takes no arguments\n%s", usage);
        return 2;
    }
    return demo();
}

} // namespace vektool
