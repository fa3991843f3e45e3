// Tests of `vek check` and of the same checks in `vek render`: effects with faults in each kind
// of element, read from effect files and from JSON sources, and effect files cut short.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "tests/modules/blend/blend.h"
#include "tests/testsupport/commandrun.h"
#include "tests/testsupport/productfolder.h"
#include "tests/testsupport/tempfolder.h"
#include "tools/vek/renderhost.h"
#include "vek/scene/camera.h"
#include "vek/scene/effect.h"
#include "vek/scene/envelope.h"
#include "vek/scene/media.h"
#include "vek/scene/object.h"
#include "vek/util/registry.h"

namespace {

namespace fs = std::filesystem;

// Runs the real vek program against a product folder built for each test. The order of the members
// matters: temp in the base class exists first, product is built in it, and the two variables
// point into both. Destruction runs backwards, so the environment is restored before the folder is
// removed.
class checktool : public vektest::tempfoldertest {
  protected:
    vektest::productfolder product{temp};
    // Settings go to a store under the temporary folder, and the vek processes started by the test
    // inherit the variable and read the same store.
    vektest::scopedenv registry{"VEK_REGISTRY", (temp.path() / "store").string()};
    vektest::scopedenv productenv{"VEK_PRODUCT", product.path().string()};
    fs::path work = temp.path() / "work";

    // The registry key is written here, after the member that redirects the store has been set up.
    // If creating it fails, the fatal assertion keeps the test body from running.
    void SetUp() override {
        fs::create_directories(work);
        product.addmodule(VEK_FIXTURE_BLEND, "blend.dll");
        vekutil::registry key;
        ASSERT_TRUE(key.create(vektool::configurationroot, vektool::configurationkey));
        key.setstring("Rend_Engine", vektest::blend::name);
    }

    // The single quotes keep a tool path with spaces one word. The program runs in work, so
    // relative names such as cut.vek or --out x lie there, while its captured output goes one
    // folder up and does not mix with them.
    vektest::commandoutcome vek(std::string const& arguments) const {
        return vektest::runcommand(std::string("'" VEK_TOOL "'"), work, temp.path(), arguments);
    }

    // An effect of the options and the two host clips, which the blending engine cross-fades.
    static vek::effect crossfade() {
        // The effect is named Faults whatever file it is saved to. Tests that save it as
        // Warned.vek or First.vek and then ask for Warned or First therefore depend on lookup by
        // file name.
        vek::effect e;
        e.setname("Faults");
        // The first argument of newelement is the element type: 0 options, 1 envelope, 3 media, 5
        // camera, 7 object. The messages expected below show the names given when none is passed:
        // they count up from 1000 times the type plus one, so the clips are 4000 and 4001 and the
        // first envelope is 2000.
        e.addelement(0, e.newelement(0, 0.0f, 1.0f, 0, 0, ""));
        for (char const* track : {"Host Video 1", "Host Video 2"}) {
            auto* clip = static_cast<vek::media*>(e.newelement(3, 0.0f, 1.0f, 0, 0, ""));
            clip->setfilename(track);
            e.addelement(3, clip);
        }
        return e;
    }

    // target is the name of the element to drive. The returned pointer is used to add keys after
    // the envelope has joined the effect.
    static vek::envelope* addenvelope(vek::effect& e, unsigned short target,
                                      unsigned short attribute) {
        auto* env = static_cast<vek::envelope*>(e.newelement(1, 0.0f, 1.0f, target, 0, ""));
        env->settextname("Drive");
        env->setattribute(attribute);
        e.addelement(1, env);
        return env;
    }

    static void addkey(vek::envelope& env, float time, float value, unsigned short type) {
        vek::envkey k(1);
        k.settime(time);
        k.setvalue(0, value);
        k.settype(type);
        env.insertkey(k);
    }

    // Takes an explicit name so that envelopes can target the object by a number the test knows.
    static void addobject(vek::effect& e, unsigned short name, char const* textname,
                          std::string const& mesh) {
        auto* o = static_cast<vek::object*>(e.newelement(7, name, 0.0f, 1.0f, 0, 0, ""));
        o->settextname(textname);
        o->setfilename(mesh.c_str());
        e.addelement(7, o);
    }

    void write(vek::effect& e, std::string const& relative) const {
        // A failed assertion here leaves only this helper; the test goes on and would then fail at
        // its later checks.
        ASSERT_TRUE(e.write(vektest::productfolder::standard(relative).c_str()));
    }
};

TEST_F(checktool, everyfaultisnamedwithitselementandstopstherender) {
    vek::effect e = crossfade();
    auto* cam = static_cast<vek::camera*>(e.newelement(5, 0.0f, 1.0f, 0, 0, ""));
    // The limits themselves are refused, so exactly 180 is an error. With the near plane at 5 and
    // the far plane at 1, this one camera gives two messages.
    cam->setfovy(180.0f);
    cam->setnear(5.0f);
    cam->setfar(1.0f);
    e.addelement(5, cam);
    auto* bad = static_cast<vek::camera*>(e.newelement(5, 0.0f, 1.0f, 0, 0, ""));
    // NaN compares false with everything, so a check written as "too small or too large" would let
    // it through. This camera also gives two messages, the second for the near plane at 0.
    bad->setfovy(std::numeric_limits<float>::quiet_NaN());
    bad->setnear(0.0f);
    e.addelement(5, bad);
    // This mesh is never written and must be reported as missing; the next one exists but is cut
    // short.
    addobject(e, 8000, "Box", vektest::productfolder::standard("meshes/none.vko"));
    addobject(e, 8001, "Cut", vektest::productfolder::standard("meshes/cut.vko"));
    // The length is passed because the literal contains NUL bytes. The 15 bytes are a four-byte
    // mark, the chunk id, a size of 64 and only three bytes of data, so the file ends inside its
    // first chunk.
    product.writefile("meshes/cut.vko", std::string("VEKOOBF1\x40\0\0\0abc", 15));
    vek::envelope* env = addenvelope(e, 8000, 3);
    addkey(*env, 0.0f, 0.0f, 0);
    // One key with two faults, a value that is NaN and an unknown type, must give two messages.
    // Keys are counted from 1 in them, so this is key 2.
    addkey(*env, 0.5f, std::nanf(""), 7);
    // These two envelopes drive nothing: object 8001 exists but lacks attribute 77, and no element
    // is named 9999. They are the two warnings.
    addenvelope(e, 8001, 77);
    addenvelope(e, 9999, 1);
    auto* picture = static_cast<vek::media*>(e.newelement(3, 0.0f, 1.0f, 0, 0, ""));
    picture->setfilename(vektest::productfolder::standard("images/gone.png").c_str());
    picture->settextname("Logo\x1b[31m\x81");
    e.addelement(3, picture);
    write(e, "effects/Tests/Faults.vek");

    fs::path const meshes = product.native("meshes");
    // The order is by element type, not by when the elements were added: envelopes, media,
    // cameras, objects. The totals follow from the lines: two envelope, one media, four camera and
    // two object errors make 9.
    std::string const expected[] = {
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one message, split to fit the line.
        "error: envelope 2000 \"Drive\": key 2 (time 0.5) holds a value that is not a finite "
        "number",
        "error: envelope 2000 \"Drive\": key 2 (time 0.5) has the unknown type 7",
        "warning: envelope 2001 \"Drive\": drives attribute 77, which object 8001 \"Cut\" does "
        "not have",
        "warning: envelope 2002 \"Drive\": drives element 9999, which the effect does not hold",
        "error: media 4002 \"Logo\\u001B[31m\\u0081\": the media file '" +
            product.native("images/gone.png").string() + "' is missing",
        "error: camera 6000 \"Main Camera\": the field of view 180 is not between 0 and 180",
        "error: camera 6000 \"Main Camera\": the far plane 1 does not lie beyond the near plane 5",
        "error: camera 6001 \"Main Camera\": the field of view nan is not between 0 and 180",
        "error: camera 6001 \"Main Camera\": the near plane 0 is not a positive distance",
        "error: object 8000 \"Box\": the mesh file '" + (meshes / "none.vko").string() +
            "' is missing",
        "error: object 8001 \"Cut\": the mesh file '" + (meshes / "cut.vko").string() +
            "' is damaged: the file ends inside chunk 1",
        "Faults.vek: 9 errors, 2 warnings",
    };
    vektest::commandoutcome const check = vek("check Faults");
    EXPECT_EQ(check.status, 1) << check.err;
    // Each search starts where the last match began, which checks the order but allows other text
    // between. A line that is not found leaves the position alone, so the remaining lines are
    // still checked.
    std::size_t at = 0;
    for (std::string const& line : expected) {
        std::size_t const found = check.out.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\nin\n" << check.out;
        at = found == std::string::npos ? at : found;
    }

    vektest::commandoutcome const render = vek("render Faults --frames 2 --size 8x6 --out x");
    EXPECT_EQ(render.status, 1);
    EXPECT_NE(render.err.find("vek: " + expected[0]), std::string::npos) << render.err;
    EXPECT_NE(render.err.find("vek: the effect has errors; nothing was rendered"),
              std::string::npos)
        << render.err;
    EXPECT_FALSE(fs::exists(work / "x"));
}

TEST_F(checktool, warningsareprintedandtherendergoeson) {
    vek::effect e = crossfade();
    // 1000 is the options element, which has no text name; hence the empty quotes in the message.
    vek::envelope* env = addenvelope(e, 1000, 99);
    addkey(*env, 0.0f, 1.0f, 1);
    write(e, "effects/Tests/Warned.vek");
    vektest::commandoutcome const check = vek("check Warned");
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.out.find("warning: envelope 2000 \"Drive\": drives attribute 99, which "
                             "options 1000 \"\" does not have"),
              std::string::npos)
        << check.out;
    vektest::commandoutcome const render = vek("render Warned --frames 2 --size 8x6 --out x");
    EXPECT_EQ(render.status, 0) << render.err;
    EXPECT_NE(render.err.find("vek: warning: envelope 2000"), std::string::npos) << render.err;
    // The second of the two frames asked for, so the render ran to its end.
    EXPECT_TRUE(fs::exists(work / "x" / "frame0002.png"));
}

TEST_F(checktool, aneffectfilecutshortisrefusedwiththechunkwhereitends) {
    vek::effect e = crossfade();
    write(e, "effects/Tests/Whole.vek");
    std::string const whole = product.readfile("effects/Tests/Whole.vek");
    struct cut {
        std::size_t keep;
        char const* message;
    } const cuts[] = {
        {whole.size() - 1, "ends inside chunk "},
        {4 + 3, "the file ends inside chunk 1"},
        {2, "is not an effect file"},
    };
    for (cut const& c : cuts) {
        SCOPED_TRACE(c.keep);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // vek reads it, and each pass replaces the previous one.
        std::ofstream(work / "cut.vek", std::ios::binary) << whole.substr(0, c.keep);
        for (char const* command : {"check cut.vek", "render cut.vek --out x"}) {
            vektest::commandoutcome const run = vek(command);
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find("vek: the effect file 'cut.vek': "), std::string::npos)
                << run.err;
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
            EXPECT_FALSE(fs::exists(work / "x"));
        }
    }
}

TEST_F(checktool, ajsonsourceischeckedandrendereddirectly) {
    std::ofstream(work / "fade.json") << R"({"format": "vek effect", "chunks": [
        {"chunk": "HED2", "name": "From source"}, {"chunk": "IMG1"},
        {"chunk": "OPT2", "name": 1000},
        {"chunk": "MED1", "name": 4000, "filename": "Host Video 1"},
        {"chunk": "MED1", "name": 4001, "filename": "Host Video 2"}]})";
    std::ofstream(work / "broken.json") << R"({"format": "vek effect", "chunks": [)";
    std::string const mesh = (work / "no mesh.vko").string();
    std::ofstream(work / "native.json")
        << R"({"format": "vek effect", "chunks": [{"chunk": "HED2", "name": "N"},
        {"chunk": "OBJ1", "name": 8000, "filename": )"
        << nlohmann::json(mesh).dump() << R"(}]})";
    vektest::commandoutcome const native = vek("check native.json");
    EXPECT_EQ(native.status, 1);
    EXPECT_NE(native.out.find("the mesh file '" + mesh + "' is missing"), std::string::npos)
        << native.out;
    vektest::commandoutcome const check = vek("check fade.json");
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.out.find("fade.json: 0 errors, 0 warnings"), std::string::npos) << check.out;
    vektest::commandoutcome const render = vek("render fade.json --frames 2 --size 8x6 --out x");
    EXPECT_EQ(render.status, 0) << render.err;
    EXPECT_NE(render.out.find("\"From source\""), std::string::npos) << render.out;
    EXPECT_TRUE(fs::exists(work / "x" / "frame0002.png"));
    for (char const* command : {"check broken.json", "render broken.json --out y"}) {
        vektest::commandoutcome const run = vek(command);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("vek: broken.json:1:"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(fs::exists(work / "y"));
}

// The catalogue of installed effects follows the effect folders: an effect put into a group
// folder after the catalogue's cache was written is found by its name.
TEST_F(checktool, aneffectinstalledafterthecacheisfound) {
    vek::effect first = crossfade();
    write(first, "effects/Tests/First.vek");
    // This first lookup by name also writes the catalogue's cache, as the next line confirms.
    EXPECT_EQ(vek("check First").status, 0);
    EXPECT_TRUE(product.exists("orgs/effects.org"));
    // The miss shows that the cache lacks Later, so finding it afterwards means the catalogue was
    // brought up to date.
    vektest::commandoutcome const before = vek("check Later");
    EXPECT_EQ(before.status, 1);
    EXPECT_NE(before.err.find("no effect file or installed effect named 'Later'"),
              std::string::npos)
        << before.err;
    vek::effect later = crossfade();
    write(later, "effects/Tests/Later.vek");
    // Times are kept to the second: the folder's time moves on as it would a moment later.
    fs::path const group = product.native("effects/Tests");
    fs::last_write_time(group, fs::last_write_time(group) + std::chrono::seconds(2));
    vektest::commandoutcome const after = vek("check Later");
    EXPECT_EQ(after.status, 0) << after.err;
}

TEST_F(checktool, argumentsarecheckedandhelpisgiven) {
    EXPECT_EQ(vek("check").status, 2);
    EXPECT_EQ(vek("check a b").status, 2);
    EXPECT_EQ(vek("check --fast").status, 2);
    vektest::commandoutcome const help = vek("check --help");
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the start, so this tests that the output begins with
    // the usage line.
    EXPECT_EQ(help.out.rfind("usage: vek check EFFECT", 0), 0u) << help.out;
}

} // namespace
