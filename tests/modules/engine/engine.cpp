// The recording engine fixture module: an engine plug-in that records every call it gets.
#include "tests/modules/engine/engine.h"

#include <cstdio>
#include <string>

#include "tests/modules/calllog/calllog.h"
#include "vek/render/plugin.h"
#include "vek/render/pluginmodule.h"
#include "vek/render/render.h"

// Provides one engine plug-in that draws nothing and turns its lifetime and frame calls into lines
// of the shared record. The host reaches it through count, info and create; each element then logs
// its creation, the frame cycle in whatever order it is called, and its destruction. Channel
// access goes straight to element and leaves no line. The macro here adds the module's own load
// and unload lines through a static object.
VEK_CALLLOG_MODULE("engine")

namespace {

// Uses %g, which drops trailing zeros: 0.5 prints as "0.5" and 1.0 as "1". Expected lines must be
// spelled that way.
std::string percentof(vek::render* r) {
    if (r == nullptr) {
        return "-";
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", double(r->getpercent()));
    return buffer;
}

class recordingengine : public vek::plugin {
  public:
    recordingengine(unsigned short name, float start, float end, unsigned short modify,
                    unsigned short parent)
        : plugin(name, start, end, modify, parent) {
        vektest::calllog::record("engine create");
    }
    // Clones come through here, so they record a create too and the creates balance the destroys.
    recordingengine(recordingengine const& other) : plugin(other) {
        vektest::calllog::record("engine create");
    }
    ~recordingengine() override { vektest::calllog::record("engine destroy"); }

    vek::element* clone() override { return new recordingengine(*this); }
    void set(unsigned short channel, unsigned long index, float* values) override {
        // The element:: qualifier calls the base version directly; an unqualified call would
        // dispatch back to this override and recurse without end.
        element::set(channel, index, values);
    }
    void set(unsigned short channel, float* values) override { element::set(channel, values); }
    void get(unsigned short channel, unsigned long index, float* values) override {
        element::get(channel, index, values);
    }
    void get(unsigned short channel, float* values) override { element::get(channel, values); }

    bool beginsequence(vek::render*) override { return log("engine beginsequence"); }
    // The only frame line that carries a value; it tolerates a null render.
    bool beginframe(vek::render* r) override { return log("engine beginframe " + percentof(r)); }
    bool render(vek::render*) override { return log("engine render"); }
    bool endframe(vek::render*) override { return log("engine endframe"); }
    bool endsequence(vek::render*) override { return log("engine endsequence"); }

    vekutil::text const& getplugname() const override { return plugname; }
    vekutil::text const& getdesc() const override { return description; }
    unsigned short getplugtype() const override { return vektest::engine::type; }
    unsigned long getmask() const override { return vektest::engine::mask; }
    vekutil::text const& getplugtext() const override { return vekutil::blank_text; }
    vekutil::text const& getfiletypes() const override { return types; }

  private:
    // These texts are built from the constants info also reports, so an element and its listing
    // agree. They are members because the getters return references.
    vekutil::text const plugname{vektest::engine::name};
    vekutil::text const description{vektest::engine::desc};
    vekutil::text const types{vektest::engine::filetypes};

    // Static because a line holds nothing of the element, so lines from two engines alive at once
    // look the same.
    static bool log(std::string const& line) {
        vektest::calllog::record(line);
        return true;
    }
};

unsigned long count() {
    return 1;
}

bool info(unsigned long index, vek::plugininfo& out) {
    if (index != 0) {
        return false;
    }
    out.name = vektest::engine::name;
    out.desc = vektest::engine::desc;
    out.type = vektest::engine::type;
    out.mask = vektest::engine::mask;
    out.filetypes = vektest::engine::filetypes;
    out.plugtext = "engine";
    return true;
}

vek::plugin* create(unsigned long index, unsigned short name, float start, float end,
                    unsigned short modify, unsigned short parent) {
    // Accepts the same single index as info; others yield null and record nothing.
    if (index != 0) {
        return nullptr;
    }
    return new recordingengine(name, start, end, modify, parent);
}

} // namespace

VEK_PLUGIN_MODULE(count, info, create);
