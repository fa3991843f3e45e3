// The entry points of a vek transition module called directly, as a frei0r host calls them,
// with the inputs hosts get wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <dlfcn.h>
#include <filesystem>
#include <limits>
#include <thread>
#include <vector>

extern "C" {
#include <frei0r.h>
}

#include "plugins/frei0r/modulename.h"
#include "tests/testsupport/tempfolder.h"
#include "vek/scene/effect.h"
#include "vek/util/filesys.h"
#include "vek/util/nativepath.h"

namespace {

namespace fs = std::filesystem;

// The entry points of one module file, loaded for the fixture's life.
struct module {
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call. RTLD_LOCAL keeps
    // the entry points of two loaded modules, which share the same names, apart. After a failed
    // load the entry pointers stay null.
    explicit module(fs::path const& file) : handle(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (handle == nullptr) {
            ADD_FAILURE() << dlerror();
            return;
        }
        find(init, "f0r_init");
        find(info, "f0r_get_plugin_info");
        find(construct, "f0r_construct");
        find(destruct, "f0r_destruct");
        find(set, "f0r_set_param_value");
        find(get, "f0r_get_param_value");
        find(update2, "f0r_update2");
    }
    ~module() {
        if (handle != nullptr) {
            dlclose(handle);
        }
    }
    template <typename f> void find(f& entry, char const* name) {
        // The type f comes from the member passed in, so that member's declared signature must
        // match the entry point: dlsym gives only an untyped address. The assertion returns from
        // find alone, so the constructor goes on and reports other missing entries too.
        entry = reinterpret_cast<f>(dlsym(handle, name));
        ASSERT_NE(entry, nullptr) << name;
    }

    void* handle;
    int (*init)() = nullptr;
    void (*info)(f0r_plugin_info_t*) = nullptr;
    f0r_instance_t (*construct)(unsigned, unsigned) = nullptr;
    void (*destruct)(f0r_instance_t) = nullptr;
    void (*set)(f0r_instance_t, f0r_param_t, int) = nullptr;
    void (*get)(f0r_instance_t, f0r_param_t, int) = nullptr;
    void (*update2)(f0r_instance_t, double, uint32_t const*, uint32_t const*, uint32_t const*,
                    uint32_t*) = nullptr;
};

// Frames of one colour, opaque.
std::vector<std::uint32_t> frame(unsigned width, unsigned height, std::uint32_t bgr) {
    // A pixel reads 0xAARRGGBB, which a little-endian machine stores as the bytes B, G, R, A of
    // the module's colour model. Widening before the multiplication keeps it from wrapping at 32
    // bits.
    return std::vector<std::uint32_t>(std::size_t(width) * height, 0xFF000000u | bgr);
}

TEST(frei0rmodulename, IsTheItemInLowerCaseWithOtherCharactersAsUnderscores) {
    struct {
        char const* item;
        char const* module;
    } const cases[] = {{"Cube", "vek_cube"},
                       {"Page Turn", "vek_page_turn"},
                       {"3D-Flip.2", "vek_3d_flip_2"},
                       {"caf\xe9", "vek_caf_"},
                       {"", "vek_"}};
    // Digits stay, while the space, hyphen, dot and the single byte 0xE9 each become one
    // underscore. An empty item leaves just the prefix.
    for (auto const& c : cases) {
        EXPECT_EQ(vekfrei0r::modulename(c.item), c.module) << c.item;
    }
}

class frei0rmoduletest : public vektest::tempfoldertest {
  protected:
    frei0rmoduletest()
        : registry("VEK_REGISTRY", temp.path().string()), product("VEK_PRODUCT", VEK_PRODUCT_DIR),
          dissolve(fs::path(VEK_FREI0R_MODULES) / "vek_dissolve.so") {}

    // The dissolve of a red and a blue frame at progress.
    std::vector<std::uint32_t> mixed(f0r_instance_t instance, unsigned width, unsigned height,
                                     double progress) {
        // The buffer starts as transparent zeros, so a frame the module failed to write cannot
        // equal an opaque expected one. Progress goes in as parameter 0 before the update; the
        // time argument stays 0.0 throughout.
        auto const red = frame(width, height, 0xFF0000);
        auto const blue = frame(width, height, 0x0000FF);
        std::vector<std::uint32_t> out(red.size(), 0);
        dissolve.set(instance, &progress, 0);
        dissolve.update2(instance, 0.0, red.data(), blue.data(), nullptr, out.data());
        return out;
    }

    // Members are built in this order, so both variables are set before the module is loaded and
    // can read them.
    vektest::scopedenv registry;
    vektest::scopedenv product;
    module dissolve;
};

TEST_F(frei0rmoduletest, DescribesItselfAsAMixerOfItsEffect) {
    ASSERT_EQ(dissolve.init(), 1);
    f0r_plugin_info_t info{};
    dissolve.info(&info);
    EXPECT_STREQ(info.name, "vek_dissolve");
    EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_MIXER2);
    EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_BGRA8888);
    EXPECT_EQ(info.num_params, 4);
    vek::effect header;
    std::string const file = fs::path(VEK_PRODUCT_DIR) / "effects" / "Basic" / "Dissolve.vek";
    ASSERT_TRUE(header.readheader(vekutil::filesys::tostandard(vekutil::systemform(file).c_str())));
    // Without this check two empty descriptions would pass as equal.
    EXPECT_STRNE(info.explanation, "");
    EXPECT_STREQ(info.explanation, header.getdesc().cstring());
}

TEST_F(frei0rmoduletest, FramesWithoutPixelsAreRefusedWithAMessage) {
    // Besides the zero sizes, 20000 x 8 has pixels but is refused as well, and the message must
    // name the size asked for.
    for (auto const& [width, height] : {std::pair{0u, 480u}, {640u, 0u}, {0u, 0u}, {20000u, 8u}}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(dissolve.construct(width, height), nullptr) << width << " x " << height;
        std::string const said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("vek_dissolve: frames of " + std::to_string(width) + " x " +
                            std::to_string(height) + " pixels cannot be rendered"),
                  std::string::npos)
            << said;
    }
}

TEST_F(frei0rmoduletest, OddSizesShowClipAAtTheStartAndClipBAtTheEnd) {
    // The sizes cover odd sides, a single pixel and a tall narrow frame.
    for (auto const& [width, height] : {std::pair{33u, 17u}, {1u, 1u}, {7u, 301u}}) {
        f0r_instance_t const instance = dissolve.construct(width, height);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(mixed(instance, width, height, 0.0), frame(width, height, 0xFF0000));
        EXPECT_EQ(mixed(instance, width, height, 1.0), frame(width, height, 0x0000FF));
        std::uint32_t const middle = mixed(instance, width, height, 0.5)[0];
        // Halfway between 255 and 0 is 127.5, so the tolerance of 2 accepts channel values from
        // 126 to 129.
        EXPECT_NEAR(double(middle >> 16 & 0xFF), 127.5, 2.0) << std::hex << middle;
        EXPECT_NEAR(double(middle & 0xFF), 127.5, 2.0) << std::hex << middle;
        dissolve.destruct(instance);
    }
}

TEST_F(frei0rmoduletest, ProgressOutsideZeroToOneIsClamped) {
    f0r_instance_t const instance = dissolve.construct(16, 16);
    ASSERT_NE(instance, nullptr);
    struct {
        double given, kept;
    } const cases[] = {{-0.5, 0.0},
                       {7.0, 1.0},
                       {0.25, 0.25},
                       {std::numeric_limits<double>::quiet_NaN(), 0.0},
                       {-std::numeric_limits<double>::infinity(), 0.0}};
    // get writes into the variable that held the given value, so a getter that wrote nothing would
    // fail every case but 0.25. NaN has a case of its own because it compares false with any
    // bound; it must become 0.
    for (auto const& c : cases) {
        double value = c.given;
        dissolve.set(instance, &value, 0);
        dissolve.get(instance, &value, 0);
        EXPECT_EQ(value, c.kept) << c.given;
    }
    // The clamp must reach the rendering too: -3.0 shows clip A alone and 3.0 clip B alone.
    EXPECT_EQ(mixed(instance, 16, 16, -3.0), frame(16, 16, 0xFF0000));
    EXPECT_EQ(mixed(instance, 16, 16, 3.0), frame(16, 16, 0x0000FF));
    dissolve.destruct(instance);
}

TEST_F(frei0rmoduletest, ReverseStillRunsFromClipAToClipB) {
    f0r_instance_t const instance = dissolve.construct(16, 16);
    ASSERT_NE(instance, nullptr);
    double const on = 1.0;
    // Parameter 1 is the reverse switch. The cast is needed because f0r_param_t is a plain void
    // pointer, though the setter only reads through it.
    dissolve.set(instance, const_cast<double*>(&on), 1);
    EXPECT_EQ(mixed(instance, 16, 16, 0.0), frame(16, 16, 0xFF0000));
    EXPECT_EQ(mixed(instance, 16, 16, 1.0), frame(16, 16, 0x0000FF));
    dissolve.destruct(instance);
}

TEST_F(frei0rmoduletest, InstancesOnManyThreadsRenderWhatOneRendersAlone) {
    f0r_instance_t const alone = dissolve.construct(64, 48);
    ASSERT_NE(alone, nullptr);
    std::vector<std::vector<std::uint32_t>> expected;
    // Eleven frames, at progress 0.0, 0.1 and so on to 1.0, are rendered before any thread starts.
    // The threads then only read them.
    for (int f = 0; f <= 10; ++f) {
        expected.push_back(mixed(alone, 64, 48, f / 10.0));
    }
    dissolve.destruct(alone);
    std::vector<std::thread> threads;
    threads.reserve(8);
    // Each thread writes its own slot, so no lock is needed. A slot ends as 0 when all frames
    // match, as the number of differing frames otherwise, or as -1 when no instance was made.
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            f0r_instance_t const instance = dissolve.construct(64, 48);
            if (instance == nullptr) {
                wrong[t] = -1;
                return;
            }
            for (int f = 0; f <= 10; ++f) {
                wrong[t] += mixed(instance, 64, 48, f / 10.0) != expected[f];
            }
            dissolve.destruct(instance);
        });
    }
    // The threads capture locals by reference, so they must end before those are read or
    // destroyed.
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

TEST_F(frei0rmoduletest, AModuleWithoutAnEffectOfItsNameMakesNoInstanceAndSaysWhy) {
    // The copy differs from the dissolve module in file name alone, which shows that a module
    // takes its effect from its name. Describing itself still works; only making an instance
    // fails.
    fs::copy_file(fs::path(VEK_FREI0R_MODULES) / "vek_dissolve.so", temp.path() / "vek_nosuch.so");
    module nosuch(temp.path() / "vek_nosuch.so");
    f0r_plugin_info_t info{};
    nosuch.info(&info);
    EXPECT_STREQ(info.name, "vek_nosuch");
    testing::internal::CaptureStderr();
    EXPECT_EQ(nosuch.construct(64, 48), nullptr);
    std::string const said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("vek_nosuch: no installed effect"), std::string::npos) << said;
}

} // namespace
