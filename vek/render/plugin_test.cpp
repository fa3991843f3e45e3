// Tests of the plug-in element base: defaults, copies, equality by plugid, the "PLG1" head.
#include "vek/render/plugin.h"

#include "tests/testsupport/payload.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vekutil::text;

// The head record and the plugid setter are private to the plug-in, the effect file and the
// catalogue. The tests reach them as those do, through member pointers named in an explicit
// instantiation, where access is not checked.
template <typename tag> struct privatemember { static inline typename tag::type pointer; };
// Naming a private member as a template argument is allowed only in an explicit instantiation, so
// the member arrives here as a template parameter and ordinary code never names it.
template <typename tag, typename tag::type member> struct grant {
    // The initializer stores the member pointer in privatemember<tag>::pointer and the comma
    // operator then yields 0 for granted. It runs during static initialization, before main starts
    // the tests. The pointer itself has no initializer, so nothing overwrites the stored value
    // later.
    static inline int const granted = (privatemember<tag>::pointer = member, 0);
};
// A tag carries the exact pointer type of the member it stands for. It also selects a separate
// privatemember, so the three pointers do not share storage.
struct setplugidtag {
    using type = void (vek::plugin::*)(text const&);
};
struct writeheadtag {
    using type = void (vek::plugin::*)(vekutil::chunk&);
};
// This is a plain function pointer, not a member pointer, because readhead is called without an
// object.
struct readheadtag {
    using type = void (*)(vekutil::chunk&, text&);
};
// Each of these lines instantiates granted and so fills one pointer. Without its line the pointer
// would stay null and the matching helper below would call through null.
template struct grant<setplugidtag, &vek::plugin::setplugid>;
template struct grant<writeheadtag, &vek::plugin::writehead>;
template struct grant<readheadtag, &vek::plugin::readhead>;

// The parentheses around the member access are needed, since the call operator binds tighter than
// .* does.
void setplugid(vek::plugin& p, char const* id) {
    (p.*privatemember<setplugidtag>::pointer)(text(id));
}
void writehead(vek::plugin& p, vekutil::chunk& c) {
    (p.*privatemember<writeheadtag>::pointer)(c);
}
void readhead(vekutil::chunk& c, text& plugid) {
    privatemember<readheadtag>::pointer(c, plugid);
}

// The least a plug-in must implement; everything else is the base's.
class bareplugin : public vek::plugin {
  public:
    using plugin::plugin;
    // Hands out a new object made by the copy constructor; the caller must delete it.
    element* clone() override { return new bareplugin(*this); }
    // The result is a reference, so it must name an object that outlives the call; a local text
    // would dangle.
    text const& getplugname() const override { return vekutil::blank_text; }
    unsigned short getplugtype() const override { return 0; }
    text const& getplugtext() const override { return vekutil::blank_text; }
};

std::vector<unsigned char> bytes(vekutil::chunk const& c) {
    return std::vector<unsigned char>(c.data, c.data + c.size);
}

TEST(plugin, constructorsmakeanelementoftypetwowithanemptyplugid) {
    // Without arguments the end is 1.0 and not 0, while the name is 0.
    bareplugin plain;
    EXPECT_EQ(plain.getelementtype(), 2);
    EXPECT_EQ(plain.getname(), 0);
    EXPECT_EQ(plain.getend(), 1.0f);
    EXPECT_STREQ(plain.getplugid().cstring(), "");

    // The arguments are name, start, end, modify and parent, in that order. The values differ from
    // each other, so two fields swapped by the constructor would show.
    bareplugin headed(2001, 0.25f, 0.5f, 7001, 7002);
    EXPECT_EQ(headed.getelementtype(), 2);
    EXPECT_EQ(headed.getname(), 2001);
    EXPECT_EQ(headed.getstart(), 0.25f);
    EXPECT_EQ(headed.getend(), 0.5f);
    EXPECT_EQ(headed.getmodify(), 7001);
    EXPECT_EQ(headed.getparent(), 7002);
    EXPECT_STREQ(headed.getplugid().cstring(), "");
}

TEST(plugin, copiesandassignmentcarrytheheadandtheplugid) {
    bareplugin source(2001, 0.25f, 0.5f, 7001, 0);
    setplugid(source, "Fx");
    bareplugin copy(source);
    EXPECT_STREQ(copy.getplugid().cstring(), "Fx");
    EXPECT_EQ(copy.getname(), 2001);
    EXPECT_EQ(copy.getelementtype(), 2);

    // The target starts with a different name and start, so the checks below prove that assignment
    // replaces the head as well as the plugid.
    bareplugin target(2002, 0.0f, 1.0f, 0, 0);
    target = source;
    EXPECT_STREQ(target.getplugid().cstring(), "Fx");
    EXPECT_EQ(target.getname(), 2001);
    EXPECT_EQ(target.getstart(), 0.25f);
    // Self-assignment must keep the plugid; an operator that cleared its target before copying
    // would lose "Fx" here.
    target = *&target;
    EXPECT_STREQ(target.getplugid().cstring(), "Fx");

    // The clone is owned through the element base, so the cast back to plugin is needed to reach
    // getplugid. It is valid because clone makes a bareplugin.
    std::unique_ptr<vek::element> cloned(source.clone());
    EXPECT_STREQ(static_cast<vek::plugin*>(cloned.get())->getplugid().cstring(), "Fx");
}

TEST(plugin, equalityisequalityoftheplugidsalone) {
    // The two heads differ in every value, so a comparison that looked at any of them would fail
    // the first check.
    bareplugin a(2001, 0.0f, 1.0f, 0, 0);
    bareplugin b(2002, 0.5f, 0.75f, 7001, 7002);
    setplugid(a, "Fx");
    setplugid(b, "Fx");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    // Only the case of one letter changes, which is enough to make the plugids unequal.
    setplugid(b, "fx");
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
}

TEST(plugin, thebaseanswersnochannelandleavesthevaluesuntouched) {
    bareplugin p(2001, 0.25f, 0.5f, 0, 0);
    // The list includes both ends of the unsigned short range, 0 and 65535.
    for (unsigned short channel : {0, 1, 1000, 1001, 1002, 1006, 65535}) {
        float values[4] = {11.0f, 12.0f, 13.0f, 14.0f};
        // Both overloads of get run on the same array, so a write by either one shows in the
        // checks that follow.
        p.get(channel, values);
        p.get(channel, 3, values);
        EXPECT_EQ(values[0], 11.0f) << channel;
        EXPECT_EQ(values[3], 14.0f) << channel;
        // The first value is changed before set is called, so the checks can tell an untouched
        // array (99, 12) from one restored to its starting values (11, 12).
        values[0] = 99.0f;
        p.set(channel, values);
        p.set(channel, 1, values);
        EXPECT_EQ(values[0], 99.0f) << channel;
        EXPECT_EQ(values[1], 12.0f) << channel;
    }
    // After set was called on all seven channels, the element's own head must still hold what the
    // constructor gave it.
    EXPECT_EQ(p.getname(), 2001);
    EXPECT_EQ(p.getstart(), 0.25f);
    EXPECT_TRUE(p.getrender());
    // The base must return without reading or writing through the pointer; a dereference would
    // crash the test.
    p.get(1001, nullptr);
    p.set(1001, nullptr);
}

TEST(plugin, thevirtualdefaults) {
    bareplugin p(2001, 0.0f, 1.0f, 0, 0);
    // The payload carries a valid-looking head with the name 5. The name stays 2001 after read,
    // which shows that the base takes nothing from the chunk.
    vekutil::chunk c =
        vektest::payload().head(5, 0.1f, 0.2f, 0, 0, "x").chunk(vekutil::chunkid("TFX0"));
    p.read(c);
    EXPECT_EQ(p.getname(), 2001);
    // A fresh chunk goes in and must come back with id 0 and size 0, so the base's write neither
    // names nor sizes it.
    vekutil::chunk written;
    p.write(written);
    EXPECT_EQ(written.id, 0u);
    EXPECT_EQ(written.size, 0u);
    EXPECT_FALSE(p.beginsequence(nullptr));
    EXPECT_FALSE(p.beginframe(nullptr));
    EXPECT_FALSE(p.endframe(nullptr));
    EXPECT_FALSE(p.endsequence(nullptr));
    EXPECT_STREQ(p.getdesc().cstring(), "");
    EXPECT_EQ(p.getmask(), 0u);
    EXPECT_STREQ(p.getfiletypes().cstring(), "");
    EXPECT_EQ(p.getrenderpoint(), vek::renderpointinplace);
    EXPECT_FALSE(p.addcontrols(nullptr, nullptr, 5));
    EXPECT_FALSE(p.delcontrols(nullptr, nullptr));
    EXPECT_EQ(p.design(nullptr, 5), nullptr);
    EXPECT_FALSE(p.render(nullptr));
}

TEST(plugin, theheadchunkholdstheplugidandonezerobyte) {
    struct headcase {
        std::string plugid;
        std::vector<unsigned char> data;
    };
    // The length is four bytes, lowest first, then come the characters and one zero. "Fx" gives 02
    // 00 00 00 46 78 00, seven bytes.
    headcase const cases[] = {
        {"Fx", {0x02, 0, 0, 0, 0x46, 0x78, 0x00}},
        {"", {0, 0, 0, 0, 0}},
        {"Test Effect", {11, 0, 0, 0, 'T', 'e', 's', 't', ' ', 'E', 'f', 'f', 'e', 'c', 't', 0}},
    };
    for (headcase const& h : cases) {
        bareplugin p;
        setplugid(p, h.plugid.c_str());
        vekutil::chunk c;
        writehead(p, c);
        EXPECT_EQ(c.id, vekutil::chunkid("PLG1"));
        // The 5 is the four length bytes plus the closing zero, so an empty plugid still takes
        // five bytes.
        EXPECT_EQ(c.size, h.plugid.size() + 5);
        EXPECT_EQ(bytes(c), h.data) << h.plugid;
        // The text starts filled, so the case with the empty plugid proves that readhead
        // overwrites its output.
        text read("before");
        readhead(c, read);
        EXPECT_EQ(std::string(read.cstring()), h.plugid);
    }
}

TEST(plugin, readheadtakesonlyasoundplg1chunk) {
    struct readcase {
        char const* what;
        std::uint32_t id;
        vektest::payload data;
        char const* expected;
    };
    std::uint32_t const plg1 = vekutil::chunkid("PLG1");
    // A foreign id leaves the text alone, while a damaged "PLG1" chunk empties it. The closing
    // zero may be absent: length 2 with two characters still reads "Fx". The huge length guards
    // the bounds check against wrapping, since 0xFFFFFFFF + 4 is 3 in 32 bits and would seem to
    // fit a five-byte chunk.
    readcase const cases[] = {
        {"another id", vekutil::chunkid("PLG2"), vektest::payload().u32(2).u8('F').u8('x'),
         "before"},
        {"no reserved byte", plg1, vektest::payload().u32(2).u8('F').u8('x'), "Fx"},
        {"length past the chunk", plg1, vektest::payload().u32(3).u8('F').u8('x'), ""},
        {"huge length", plg1, vektest::payload().u32(0xFFFFFFFFu).u8('F'), ""},
        {"length cut short", plg1, vektest::payload().u8(2).u8(0), ""},
        {"empty chunk", plg1, vektest::payload(), ""},
    };
    for (readcase const& r : cases) {
        vekutil::chunk c = r.data.chunk(r.id);
        text read("before");
        readhead(c, read);
        EXPECT_STREQ(read.cstring(), r.expected) << r.what;
    }
    // The chunk claims seven bytes, the size of a sound "Fx" head, but was never given data. The
    // size alone therefore must not lead readhead to read.
    vekutil::chunk withoutdata;
    withoutdata.id = plg1;
    withoutdata.size = 7;
    text read("before");
    readhead(withoutdata, read);
    EXPECT_STREQ(read.cstring(), "");
}

} // namespace
