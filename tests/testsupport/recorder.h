// Elements and a plug-in that write every frame-cycle call into a shared journal.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/testsupport/standardpath.h"
#include "vek/render/plugin.h"
#include "vek/scene/element.h"
#include "vek/util/chunk.h"
#include "vek/util/text.h"

namespace vektest {

// The calls in the order they came, as "<call> <element name>".
using journal = std::vector<std::string>;

// An element of any list that records its frame cycle and stores nothing.
class recorder : public vek::element {
  public:
    recorder(unsigned short type, unsigned short name, journal& log, float start = 0.0f,
             float end = 1.0f, unsigned short modify = 0, unsigned short parent = 0)
        : vek::element(name, start, end, modify, parent), log(&log) {
        setelementtype(type);
    }

    vek::element* clone() override { return new recorder(*this); }
    void read(vekutil::chunk& /*c*/) override {}
    void write(vekutil::chunk& c) override {
        c.id = vekutil::chunkid("TEST");
        c.size = 0;
        c.allocate();
    }
    bool beginsequence(vek::render* /*r*/) override { return note("beginsequence"); }
    bool beginframe(vek::render* /*r*/) override { return note("beginframe"); }
    bool endframe(vek::render* /*r*/) override { return note("endframe"); }
    bool endsequence(vek::render* /*r*/) override { return note("endsequence"); }

  private:
    journal* log;

    bool note(char const* call) {
        log->push_back(std::string(call) + " " + std::to_string(getname()));
        return true;
    }
};

// A plug-in element of a chosen render point that records its frame cycle and renders.
class recordingplugin : public vek::plugin {
  public:
    recordingplugin(unsigned short name, journal& log, unsigned short renderpoint,
                    float start = 0.0f, float end = 1.0f)
        : vek::plugin(name, start, end, 0, 0), log(&log), point(renderpoint) {}

    vek::element* clone() override { return new recordingplugin(*this); }
    bool beginsequence(vek::render* /*r*/) override { return note("beginsequence"); }
    bool beginframe(vek::render* /*r*/) override { return note("beginframe"); }
    bool endframe(vek::render* /*r*/) override { return note("endframe"); }
    bool endsequence(vek::render* /*r*/) override { return note("endsequence"); }
    bool render(vek::render* /*r*/) override { return note("render"); }
    vekutil::text const& getplugname() const override { return plugname; }
    unsigned short getplugtype() const override { return 0; }
    vekutil::text const& getplugtext() const override { return vekutil::blank_text; }
    unsigned short getrenderpoint() const override { return point; }

  private:
    journal* log;
    unsigned short point;
    vekutil::text plugname = "Recorder";

    bool note(char const* call) {
        log->push_back(std::string(call) + " " + std::to_string(getname()));
        return true;
    }
};

} // namespace vektest
