// Tests of whole sequences through real plug-in modules: engine choice, the order of calls into
// effect, engine and host, and effects with plug-in elements stored and played.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/modules/calllog/calllog.h"
#include "tests/modules/effects/effects.h"
#include "tests/modules/engine/engine.h"
#include "tests/modules/loader/loader.h"
#include "tests/testsupport/productfolder.h"
#include "tests/testsupport/tempfolder.h"
#include "vek/render/host.h"
#include "vek/render/plugin.h"
#include "vek/render/render.h"
#include "vek/scene/effect.h"
#include "vek/scene/media.h"
#include "vek/scene/options.h"
#include "vek/util/image.h"
#include "vek/util/registry.h"

namespace {

namespace calllog = vektest::calllog;
using names = std::vector<std::string>;

// An element that writes its frame cycle into the shared call log, beside the modules' lines.
class loggedelement : public vek::element {
  public:
    // The span from 0 to 1 covers the whole effect, so the element takes part at whatever position
    // a test sets.
    loggedelement(unsigned short type, unsigned short name) : vek::element(name, 0.0f, 1.0f, 0, 0) {
        setelementtype(type);
    }
    vek::element* clone() override { return new loggedelement(*this); }
    void read(vekutil::chunk& /*c*/) override {}
    // An empty chunk is enough, as no test here stores this element in a file.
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
    // Reports success for every call, so the element itself never gives the sequence a reason to
    // stop.
    bool note(char const* call) {
        calllog::record("element " + std::string(call));
        return true;
    }
};

// A host that records the host-track calls of media elements.
class recordinghost : public vek::host {
  public:
    bool getframe(unsigned long track, vekutil::image* image) override {
        // The call is logged before the image is filled in, so the log shows the request whatever
        // createbuffer returns.
        calllog::record("host getframe " + std::to_string(track));
        image->type = 1;
        image->width = image->bufwidth = 4;
        image->height = image->bufheight = 4;
        image->rowalign = 1;
        return image->createbuffer();
    }
    bool endframe(unsigned long track, vekutil::image* image) override {
        calllog::record("host endframe " + std::to_string(track));
        // Counterpart of getframe: the image filled in there is cleaned up here, on the same host.
        image->cleanup();
        return true;
    }
};

class sequence : public vektest::tempfoldertest {
  protected:
    vektest::productfolder product{temp};
    // Set while the fixture is built, and so before SetUp creates its registry key. The folder
    // comes from the base class and therefore exists before this member and product.
    vektest::scopedenv registry{"VEK_REGISTRY", temp.path().string()};

    void SetUp() override {
        product.addmodule(VEK_FIXTURE_ENGINE, "engine.dll");
        product.addmodule(VEK_FIXTURE_LOADER, "media/loader.dll");
        product.addmodule(VEK_FIXTURE_EFFECTS, "effects.dll");
        // The tests open this same key through their host, which is how the engine's name reaches
        // the render.
        vekutil::registry key;
        key.create(2, "Software\\vektest");
        key.setstring("Rend_Engine", vektest::engine::name);
        // Comes last so that nothing logged during the setup counts in a test.
        calllog::clear();
    }

    // The engine and element lines, without module loads.
    static names cyclelines() {
        names out;
        for (std::string const& line : calllog::lines()) {
            // Both searches are needed: the text " unload" does not contain " load", because the
            // space stands before the u.
            if (line.find(" load") == std::string::npos &&
                line.find(" unload") == std::string::npos) {
                out.push_back(line);
            }
        }
        return out;
    }
};

TEST_F(sequence, engineischosenbytheconfigurationandkept) {
    recordinghost h;
    ASSERT_TRUE(h.getregistry()->open(2, "Software\\vektest"));
    vek::render& r = *h.getrender();
    r.geteffect()->setname("Loaded");
    // Nothing has asked for an engine by name; beginning the sequence is what makes the configured
    // one appear.
    r.beginsequence();
    vek::plugin* engine = r.getengine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->getplugname(), vektest::engine::name);
    EXPECT_EQ(engine->getname(), 1);
    EXPECT_EQ(engine->getstart(), 0.0f);
    EXPECT_EQ(engine->getend(), 1.0f);
    // Beginning again with an unchanged setting must return the same object, and the count of
    // creations shows that it was not replaced by a new one at the same address.
    r.beginsequence();
    EXPECT_EQ(r.getengine(), engine);
    EXPECT_EQ(calllog::count("engine create"), 1u);

    // The preview setting names no installed engine: the present one goes, none comes.
    h.getregistry()->setstring("Prev_Engine", "Missing Engine");
    // With this flag on, the engine's name is taken from Prev_Engine instead of Rend_Engine.
    r.changeflags(1, true);
    r.beginsequence();
    EXPECT_EQ(r.getengine(), nullptr);
    EXPECT_EQ(calllog::count("engine destroy"), 1u);
    // An empty setting keeps what there is.
    r.changeflags(1, false);
    r.beginsequence();
    ASSERT_NE(r.getengine(), nullptr);
    h.getregistry()->setstring("Rend_Engine", "");
    r.beginsequence();
    EXPECT_NE(r.getengine(), nullptr);
    // The two creations are the first engine and the one made after the flag was turned off. The
    // empty setting added none.
    EXPECT_EQ(calllog::count("engine create"), 2u);
}

TEST_F(sequence, callscomeinthefixedorder) {
    {
        // The host lives in an inner block so that it and its render are gone before the log is
        // compared; the closing "engine destroy" line depends on that.
        recordinghost h;
        ASSERT_TRUE(h.getregistry()->open(2, "Software\\vektest"));
        vek::render& r = *h.getrender();
        vek::effect& e = *r.geteffect();
        e.setname("Loaded");
        e.addelement(6, new loggedelement(6, 7000));
        auto* video = static_cast<vek::media*>(e.newelement(3, 4000, 0.0f, 1.0f, 0, 0, ""));
        video->setfilename("Host Video 1");
        e.addelement(3, video);
        e.calcpointers();
        // Position 50 in a length of 100 is what the engine's beginframe logs as 0.5.
        r.gettime().length = 100;

        r.beginsequence();
        r.setcurrent(50);
        r.beginframe();
        r.renderframe();
        r.endframe();
        r.endsequence();
        // Ending a sequence that has already ended must succeed and stay silent: the expected
        // lines hold each endsequence only once.
        EXPECT_TRUE(r.endsequence());
    }
    // The element begins before the engine and ends after it, for the sequence as for the frame.
    // The host is asked for track 1 twice, once ahead of the sequence calls and once for the
    // frame, but only one endframe follows.
    names const expected{"engine create",         "host getframe 1",  "element beginsequence",
                         "engine beginsequence",  "host getframe 1",  "element beginframe",
                         "engine beginframe 0.5", "engine render",    "engine endframe",
                         "host endframe 1",       "element endframe", "engine endsequence",
                         "element endsequence",   "engine destroy"};
    EXPECT_EQ(cyclelines(), expected);
}

TEST_F(sequence, effectwithpluginsisstoredreadandplayed) {
    recordinghost h;
    ASSERT_TRUE(h.getregistry()->open(2, "Software\\vektest"));
    vek::render& r = *h.getrender();
    vek::effect& e = *r.geteffect();
    e.setname("Plug-ins");
    e.addelement(0, e.newelement(0, 0.0f, 1.0f, 0, 0, ""));
    vek::element* inplace = e.newelement(2, 0.0f, 1.0f, 0, 0, vektest::effects::inplacename);
    ASSERT_NE(inplace, nullptr);
    e.addelement(2, inplace);
    // Ends at 0.5, so of the two positions played below, 0.25 lies inside its span and 0.75
    // outside.
    vek::element* last = e.newelement(2, 0.0f, 0.5f, 0, 0, vektest::effects::lastname);
    ASSERT_NE(last, nullptr);
    e.addelement(2, last);
    // This value has an exact float form, so the comparison after reading can ask for equality.
    float amount = 0.75f;
    last->set(vektest::effects::amountchannel, &amount);
    product.writefile("media/one.tst", "x");
    auto* picture = static_cast<vek::media*>(e.newelement(3, 0.0f, 1.0f, 0, 0, ""));
    picture->setfilename(vektest::productfolder::standard("media/one.tst").c_str());
    e.addelement(3, picture);
    e.calcpointers();
    ASSERT_TRUE(e.write("{prodpath}:effects:plug.vek"));

    std::string const bytes = product.readfile("effects/plug.vek");
    names ids;
    for (vektest::streamrecord const& rec : vektest::records(bytes)) {
        ids.push_back(rec.id);
    }
    // The whole list is compared, so a record that is extra, lacking or out of place fails the
    // test as well as a wrong id.
    EXPECT_EQ(ids, (names{"HED2", "IMG1", "OPT2", "PLG1", "TFX0", "PLG1", "TFX2", "MED1"}));

    // Keeps the state from before the read, which goes into e itself; without the copy there would
    // be nothing to compare the result with.
    vek::effect copy(e);
    ASSERT_TRUE(e.read("{prodpath}:effects:plug.vek"));
    EXPECT_TRUE(e == copy);
    // Still two after the read: the stored elements replace those already in the effect instead of
    // joining them.
    ASSERT_EQ(e.getlistcount(2), 2u);
    // The elements are fetched anew, because the pointers from before the read no longer stand for
    // what the effect holds.
    auto* readlast = dynamic_cast<vek::plugin*>(e.getlistitem(2, 1));
    ASSERT_NE(readlast, nullptr);
    EXPECT_EQ(readlast->getplugid(), vektest::effects::lastname);
    // Starts at 0 so that a get that leaves it alone cannot pass for a stored amount.
    float readamount = 0.0f;
    readlast->get(vektest::effects::amountchannel, &readamount);
    EXPECT_EQ(readamount, 0.75f);

    r.gettime().rate = 25;
    r.gettime().scale = 1;
    r.gettime().length = 100;
    // Drops what building, storing and reading the effect logged, so that the lists below cover
    // the playing alone.
    calllog::clear();
    // No beginsequence is called here. The expected lines show the sequence being begun once,
    // along with the first frame, and not again for the second.
    for (long position : {25L, 75L}) {
        r.setcurrent(position);
        r.beginframe();
        r.renderframe();
        r.endframe();
    }
    r.endsequence();
    names const frames = cyclelines();
    names const plugins = [&] {
        names out;
        for (std::string const& line : frames) {
            // rfind with position 0 matches only at the start of a line. The loader's lines are
            // left out here and checked on their own at the end.
            if (line.rfind("inplace", 0) == 0 || line.rfind("last", 0) == 0 ||
                line.rfind("engine", 0) == 0) {
                out.push_back(line);
            }
        }
        return out;
    }();
    // The log lines carry each element's name number, so the expected text is built from the
    // elements as read back instead of from fixed numbers.
    std::string const ip = "inplace " + std::to_string(e.getlistitem(2, 0)->getname());
    std::string const la = "last " + std::to_string(readlast->getname());
    // Both plug-ins begin and render in list order before the engine begins its frame. In the
    // second frame, past its end, last still gets beginframe and render but no endframe, while
    // inplace gets all three.
    names const expected{"engine create",        ip + " beginsequence", la + " beginsequence",
                         "engine beginsequence", ip + " beginframe",    ip + " render",
                         la + " beginframe",     la + " render",        "engine beginframe 0.25",
                         "engine render",        "engine endframe",     ip + " endframe",
                         la + " endframe",       ip + " beginframe",    ip + " render",
                         la + " beginframe",     la + " render",        "engine beginframe 0.75",
                         "engine render",        "engine endframe",     ip + " endframe",
                         "engine endsequence",   ip + " endsequence",   la + " endsequence"};
    EXPECT_EQ(plugins, expected);
    // The loader, made by the media element, delivered a picture for each frame's position
    // (the second held at the end of its 50 frames).
    EXPECT_EQ(calllog::lineswith("pictures"),
              (names{"pictures 0 create", "pictures 0 beginsequence {prodpath}:media:one.tst",
                     "pictures 0 render 2500", "pictures 0 render 5000", "pictures 0 endsequence",
                     "pictures 0 destroy"}));
}

} // namespace
