// Tests of the host: its services, their order, and the defaults of its virtual operations.
#include "vek/render/host.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/testsupport/recorder.h"
#include "tests/testsupport/tempfolder.h"
#include "vek/render/effectorg.h"
#include "vek/render/pluginorg.h"
#include "vek/render/render.h"
#include "vek/scene/effect.h"
#include "vek/util/filesys.h"
#include "vek/util/image.h"
#include "vek/util/registry.h"

namespace {

// A host that supplies only what every host must.
class minimalhost : public vek::host {
  public:
    // getframe is the one operation without a default, so this is all a host needs to be
    // constructible. It leaves the image untouched.
    bool getframe(unsigned long /*track*/, vekutil::image* /*image*/) override { return true; }
};

// The base class owns the temporary folder and is constructed first, so the members here can use
// its path.
class hosttest : public vektest::tempfoldertest {
  protected:
    // The host's constructor already reads and writes the catalogue caches under this macro, so it
    // must be registered before any test makes a host.
    void SetUp() override {
        vekutil::filesys::addpath("prodpath", vektest::standardpath(temp.path(), true).c_str());
    }
    vektest::scopedenv registry{"VEK_REGISTRY", temp.path().string()};
};

// The calls go through a reference to the base class, as the library would make them. Only
// getframe is answered by the derived class.
TEST_F(hosttest, virtualoperationsanswertheirdefaults) {
    minimalhost h;
    vek::host& base = h;
    vekutil::image img;
    EXPECT_TRUE(base.cangetpreview());
    EXPECT_FALSE(base.cancurrent());
    EXPECT_FALSE(base.candisplay());
    EXPECT_FALSE(base.canplay());
    EXPECT_EQ(base.videotracks(), 2u);
    EXPECT_FALSE(base.cansetrendertype());
    EXPECT_FALSE(base.isstudio());
    EXPECT_EQ(base.gethostid(), "none");
    EXPECT_TRUE(base.getframe(1, &img));
    EXPECT_FALSE(base.progress(0.5f));
    EXPECT_FALSE(base.checkabort());
    EXPECT_FALSE(base.getpreview(1, 2, &img));
    EXPECT_FALSE(base.endframe(1, &img));
    EXPECT_EQ(base.getcurrent(), 0u);
    EXPECT_FALSE(base.setcurrent(10));
    EXPECT_FALSE(base.display(&img));
    EXPECT_FALSE(base.startplay(true));
    EXPECT_FALSE(base.stopplay());
    EXPECT_FALSE(base.initplay());
    base.freeplay();
    EXPECT_FALSE(base.setplay(h.getrender()));
}

TEST_F(hosttest, constructionmakestheservicesandattachestherender) {
    minimalhost h;
    ASSERT_NE(h.getpluginorg(), nullptr);
    ASSERT_NE(h.geteffectorg(), nullptr);
    ASSERT_NE(h.getrender(), nullptr);
    ASSERT_NE(h.getregistry(), nullptr);
    EXPECT_EQ(h.getrender()->gethost(), &h);
    EXPECT_EQ(h.getrender()->geteffect()->getname(), "");
    // Both catalogues found no cache and wrote theirs.
    EXPECT_TRUE(std::filesystem::exists(temp.path() / "orgs" / "plugins.org"));
    EXPECT_TRUE(std::filesystem::exists(temp.path() / "orgs" / "effects.org"));
    // The configuration key stays closed until the application opens it.
    vekutil::text value;
    // On a closed key both reading and writing fail.
    EXPECT_FALSE(h.getregistry()->getstring("Rend_Engine", value));
    EXPECT_FALSE(h.getregistry()->setnumber("RTobjMAX", 3));
}

TEST_F(hosttest, destructionendsthesequenceoftherenderfirst) {
    // Declared outside the inner scope because the recorder still writes to it while the host is
    // being destroyed.
    vektest::journal log;
    {
        minimalhost h;
        vekutil::registry key;
        // A second registry object creates the key first, so that the host's own one has something
        // to open.
        key.create(2, "Software\\vektest");
        ASSERT_TRUE(h.getregistry()->open(2, "Software\\vektest"));
        vek::effect& e = *h.getrender()->geteffect();
        e.setname("Loaded");
        e.addelement(6, new vektest::recorder(6, 7000, log));
        h.getrender()->beginsequence();
        // Drops what beginsequence recorded, so the log holds only what destruction causes.
        log.clear();
    }
    // No code ended the sequence by hand: deleting the render does it, while the effect's elements
    // still exist.
    EXPECT_EQ(log, (vektest::journal{"endsequence 7000"}));
}

} // namespace
