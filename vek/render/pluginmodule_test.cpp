// Tests of the entry points that VEK_PLUGIN_MODULE defines, called as the plug-in catalogue
// calls them: outputs filled only on success, exceptions stopped at the C boundary.
#include "vek/render/pluginmodule.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "vek/render/plugin.h"
#include "vek/util/text.h"

namespace {

// A concrete class is needed because create must return a real object; the head values pass
// through the inherited constructors.
class nullplugin : public vek::plugin {
  public:
    using plugin::plugin;
    element* clone() override { return new nullplugin(*this); }
    vekutil::text const& getplugname() const override { return vekutil::blank_text; }
    unsigned short getplugtype() const override { return 1; }
    vekutil::text const& getplugtext() const override { return vekutil::blank_text; }
};

// What the module's functions do; each test sets it.
enum class behaviour { works, throws };
// The entry points have no parameter for test settings, so the three functions below read their
// behaviour from this shared variable.
behaviour mode = behaviour::works;

unsigned long count() {
    if (mode == behaviour::throws) {
        throw std::runtime_error("count");
    }
    return 2;
}

bool info(unsigned long index, vek::plugininfo& out) {
    // The name is written before either way of failing. If getinfo passed the caller's outputs
    // straight to info, this text would reach them and untouched would be false.
    out.name = "partly filled";
    if (mode == behaviour::throws) {
        throw std::bad_alloc();
    }
    // Agrees with count: of two plug-ins the numbers are 0 and 1, so 2 is the first one refused.
    if (index > 1) {
        return false;
    }
    out.name = index == 0 ? "first" : "second";
    out.desc = "described";
    out.type = 3;
    // The index shows in the lowest bit, so number 1 gives 0x21 and a wrong index would be
    // noticed.
    out.mask = 0x20 | index;
    out.filetypes = "tga";
    out.plugtext = "further";
    return true;
}

vek::plugin* create(unsigned long index, unsigned short name, float start, float end,
                    unsigned short modify, unsigned short parent) {
    if (mode == behaviour::throws) {
        // An int is not derived from std::exception, so only a catch-all handler at the entry
        // point stops it.
        throw 7;
    }
    return index < 2 ? new nullplugin(name, start, end, modify, parent) : nullptr;
}

} // namespace

// Stands outside the unnamed namespace so that the entry points are global functions; the names
// inside it remain visible here. The semicolon completes the static_assert that ends the macro.
VEK_PLUGIN_MODULE(count, info, create);

namespace {

// The starting values are ones that info does not produce, so any write to an output can be
// detected.
struct outputs {
    vekutil::text name = "before", desc = "before", filetypes = "before", plugtext = "before";
    unsigned short type = 99;
    unsigned long mask = 99;

    bool call(unsigned long index) {
        // Going through the catalogue's pointer type makes the compiler check that the entry point
        // has the signature the catalogue casts to.
        vek::pluginfofunc const entry = plug_getinfo;
        return entry(index, &name, &desc, &type, &mask, &filetypes, &plugtext);
    }

    bool untouched() const {
        return name == "before" && desc == "before" && filetypes == "before" &&
               plugtext == "before" && type == 99 && mask == 99;
    }
};

class pluginmoduletest : public ::testing::Test {
  protected:
    // Runs after each test, also when a fatal assertion ended it early, so a throwing mode does
    // not leak into the next test.
    void TearDown() override { mode = behaviour::works; }
};

} // namespace

TEST_F(pluginmoduletest, theentrypointsreportwhatthemodulesfunctionsgive) {
    vek::plugcountfunc const getcount = plug_getcount;
    EXPECT_EQ(getcount(), 2u);

    outputs second;
    ASSERT_TRUE(second.call(1));
    EXPECT_EQ(second.name, "second");
    EXPECT_EQ(second.desc, "described");
    EXPECT_EQ(second.type, 3);
    EXPECT_EQ(second.mask, 0x21u);
    EXPECT_EQ(second.filetypes, "tga");
    EXPECT_EQ(second.plugtext, "further");

    vek::plugcreatefunc const make = plug_create;
    vek::plugin* made = make(0, 5001, 0.25f, 0.75f, 7001, 0);
    // A null result must end the test here, because the next lines dereference the pointer.
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getname(), 5001);
    EXPECT_EQ(made->getmodify(), 7001);
    // The element belongs to whoever called plug_create.
    delete made;
    EXPECT_EQ(make(2, 5002, 0.0f, 1.0f, 0, 0), nullptr);
}

TEST_F(pluginmoduletest, aplugininfothatfailsleavestheoutputsastheywere) {
    outputs missing;
    EXPECT_FALSE(missing.call(2));
    EXPECT_TRUE(missing.untouched());

    vekutil::text name;
    unsigned short type = 0;
    unsigned long mask = 0;
    // Index 0 exists, yet one null output is enough for false. The pointers are checked before
    // info is called, so passing name three times does no harm.
    EXPECT_FALSE(plug_getinfo(0, &name, nullptr, &type, &mask, &name, &name));
}

TEST_F(pluginmoduletest, exceptionsstopattheentrypoints) {
    // From here count throws a runtime_error, info a bad_alloc and create an int, so each entry
    // point meets a different kind of exception.
    mode = behaviour::throws;
    EXPECT_EQ(plug_getcount(), 0u);
    outputs thrown;
    EXPECT_FALSE(thrown.call(0));
    EXPECT_TRUE(thrown.untouched());
    EXPECT_EQ(plug_create(0, 5001, 0.0f, 1.0f, 0, 0), nullptr);
}
