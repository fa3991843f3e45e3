// Tests of the element base: defaults, channels, copies, equality, links and the stored head.
#include "vek/scene/element.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "vek/util/chunk.h"
#include "vek/util/littleendian.h"

namespace {

using vek::element;
using vek::elementlist;

// Builds probe, a minimal concrete element, and uses it to pin down what the base promises about
// channels, links, copies, comparison and the stored head. The getchannel and setchannel helpers
// move one float through a numbered channel, while probe's write and read wrap writehead and
// readhead so that the byte layout can be checked from outside. The tests put plain local probes
// into the link lists, which works because the lists do not own them. Since operator== ignores
// element type, text name and links, the tests that care about those check them separately.
constexpr std::uint32_t probeid = vekutil::chunkid("PRB1");

// The smallest complete element: the head followed by one 16-bit value of its own.
class probe : public element {
  public:
    probe() = default;
    probe(unsigned short name, float start, float end, unsigned short modify, unsigned short parent)
        : element(name, start, end, modify, parent) {}

    // The copy constructor runs the base's, so a clone carries own and payload along but starts
    // without links.
    element* clone() override { return new probe(*this); }

    void write(vekutil::chunk& c) override {
        c.id = probeid;
        // The 16 is 14 bytes of fixed head fields plus 2 for own. The text's size() counts its
        // length field, its characters and one byte more, so "abc" gives 8 + 16 = 24.
        c.size = std::uint32_t(gethead().textname.size() + 16);
        c.allocate();
        unsigned char* p = writehead(c.data);
        vekutil::le::put16(p, own);
        // writehead stops right after the characters, one byte short of what size() counted. This
        // fills that last byte of the chunk, number 23 for "abc".
        p[2] = 0;
    }

    void read(vekutil::chunk& c) override {
        if (c.id != probeid) {
            return;
        }
        // Kept as a member so that tests can see where the head ended, even if no class data
        // follows.
        payload = readhead(c.data, c.size);
        // Reset first, so that a payload too short for own yields 0 and not the value from before
        // the read.
        own = 0;
        // readhead returns at most c.size, so the unsigned difference cannot wrap. Without a block
        // it returns c.size itself, the difference is 0 and the null data is not touched.
        if (c.size - payload >= 2) {
            own = vekutil::le::get16(c.data + payload);
        }
    }

    // Makes the protected setter reachable for the tests.
    void settype(unsigned short t) { setelementtype(t); }

    unsigned short own = 0;
    unsigned long payload = 0;
};

float getchannel(element& e, unsigned short channel, unsigned long index = 0) {
    // A value no test expects, so a channel that fails to answer is not mistaken for one that
    // answers 0.0.
    float v = -123.0f;
    e.get(channel, index, &v);
    return v;
}

void setchannel(element& e, unsigned short channel, float value) {
    e.set(channel, &value);
}

// An address that is never dereferenced, with the low half of its bits all zero (the low 32
// bits where addresses have 64).
element* const farlink =
    reinterpret_cast<element*>(std::uintptr_t(1) << (4 * sizeof(std::uintptr_t)));

TEST(element, defaults) {
    probe e;
    EXPECT_EQ(e.getelementtype(), 0);
    EXPECT_EQ(e.getname(), 0);
    EXPECT_EQ(e.getstart(), 0.0f);
    EXPECT_EQ(e.getend(), 1.0f);
    EXPECT_EQ(e.getmodify(), 0);
    EXPECT_EQ(e.getparent(), 0);
    EXPECT_EQ(e.gettextname().length(), 0u);
    EXPECT_FALSE(e.getselected());
    EXPECT_TRUE(e.getrender());
    EXPECT_EQ(e.getmodifyptr(), nullptr);
    EXPECT_EQ(e.getparentptr(), nullptr);
    EXPECT_EQ(e.getmodifiercount(), 0u);
    EXPECT_EQ(e.getchildcount(), 0u);
}

TEST(element, fiveargumentconstructor) {
    probe e(12, 0.25f, 0.75f, 3, 4);
    EXPECT_EQ(e.getname(), 12);
    EXPECT_EQ(e.getstart(), 0.25f);
    EXPECT_EQ(e.getend(), 0.75f);
    EXPECT_EQ(e.getmodify(), 3);
    EXPECT_EQ(e.getparent(), 4);
    EXPECT_TRUE(e.getrender());
    EXPECT_FALSE(e.getselected());
}

// One write to a channel and the value that reading the same channel must then give.
struct channelcase {
    unsigned short channel;
    float value;
    float readback;
};

// Covers truncation and the 16-bit cut: -1.0 becomes 65535, 65537 becomes 1 and 70000 becomes
// 70000 - 65536 = 4464. Values beyond the 32-bit range and NaN must give 0, not a cut-down
// remainder.
TEST(element, writablechannelsconvertvalues) {
    float const nan = std::numeric_limits<float>::quiet_NaN();
    channelcase const cases[] = {
        {1000, 6.7f, 6.0f},        {1001, 7.9f, 7.0f},        {1001, 2.9f, 2.0f},
        {1001, -0.5f, 0.0f},       {1001, -1.0f, 65535.0f},   {1001, 65537.0f, 1.0f},
        {1001, 1e10f, 0.0f},       {1001, -1e10f, 0.0f},      {1001, nan, 0.0f},
        {1002, 0.3f, 0.3f},        {1002, -2.5f, -2.5f},      {1003, 0.6f, 0.6f},
        {1004, 1001.99f, 1001.0f}, {1005, 70000.0f, 4464.0f}, {1006, 0.0f, 0.0f},
        {1006, -2.0f, 1.0f},       {1006, 0.001f, 1.0f},      {1007, 1.0f, 1.0f},
        {1007, -0.0f, 0.0f},
    };
    for (auto const& c : cases) {
        probe e;
        // The selected flag is false by default, so it is raised here to make the -0.0 case clear
        // a flag that was really set. The render flag needs no such step, being true from the
        // start.
        e.setselected(c.channel == 1007);
        setchannel(e, c.channel, c.value);
        EXPECT_EQ(getchannel(e, c.channel), c.readback)
            << "channel " << c.channel << " value " << c.value;
    }
}

// Checks channel writes through the plain getters, which would expose a get and set that agree
// with each other but use the wrong field.
TEST(element, channelsreachthefields) {
    probe e;
    setchannel(e, 1001, 7.9f);
    setchannel(e, 1002, 0.125f);
    setchannel(e, 1003, 0.5f);
    setchannel(e, 1004, 9.0f);
    setchannel(e, 1005, 11.0f);
    setchannel(e, 1006, 0.0f);
    setchannel(e, 1007, 3.0f);
    EXPECT_EQ(e.getname(), 7);
    EXPECT_EQ(e.getstart(), 0.125f);
    EXPECT_EQ(e.getend(), 0.5f);
    EXPECT_EQ(e.getmodify(), 9);
    EXPECT_EQ(e.getparent(), 11);
    EXPECT_FALSE(e.getrender());
    EXPECT_TRUE(e.getselected());
    e.settype(5);
    EXPECT_EQ(getchannel(e, 1000), 5.0f);
}

TEST(element, unknownchannelsareignored) {
    probe e(5, 0.1f, 0.9f, 2, 3);
    probe const before = e;
    // 999 and 1018 sit directly outside the answered range 1000 to 1017, and 65535 is the largest
    // channel number.
    for (unsigned short channel : {0, 1, 999, 1018, 2000, 65535}) {
        float value = 42.0f;
        e.set(channel, &value);
        e.set(channel, 7, &value);
        e.get(channel, &value);
        e.get(channel, 7, &value);
        EXPECT_EQ(value, 42.0f) << channel;
    }
    EXPECT_EQ(e, before);
    // Needs its own check, because operator== leaves the element type out.
    EXPECT_EQ(e.getelementtype(), 0);
}

// Takes a snapshot of channels 1000 to 1017, writes to the read-only ones and compares again, so a
// write that spills into a neighbouring field is noticed too.
TEST(element, readonlychannelsignoreset) {
    probe e(5, 0.1f, 0.9f, 2, 3);
    probe other(8, 0.0f, 1.0f, 0, 0);
    e.getmodifiers()->push_back(&other);
    e.getchildren()->push_back(&other);
    std::vector<float> before;
    for (unsigned short channel = 1000; channel <= 1017; ++channel) {
        before.push_back(getchannel(e, channel));
    }
    for (unsigned short channel = 1008; channel <= 1017; ++channel) {
        setchannel(e, channel, 0.0f);
        setchannel(e, channel, 5.0f);
    }
    for (unsigned short channel = 1000; channel <= 1017; ++channel) {
        // Channel 1000 was stored first, so channel - 1000 is its place in the snapshot.
        EXPECT_EQ(getchannel(e, channel), before[channel - 1000]) << channel;
    }
    EXPECT_EQ(e.getmodifiercount(), 1u);
    EXPECT_EQ(e.getchildcount(), 1u);
}

// Mixes both overloads, with and without an index, since each can be handed a null array.
TEST(element, nullvaluesareignored) {
    probe e(5, 0.1f, 0.9f, 2, 3);
    e.set(1001, nullptr);
    e.get(1001, nullptr);
    e.set(1002, 0, nullptr);
    e.get(1013, 0, nullptr);
    EXPECT_EQ(e.getname(), 5);
    EXPECT_EQ(e.getstart(), 0.1f);
}

// Leaves out 1013 and 1017, which report the lists themselves and so are not zero even for a fresh
// element. Index 3 is tried as well, being past the end of an empty list.
TEST(element, linkchannelswithoutlinksreadzero) {
    probe e;
    for (unsigned short channel : {1008, 1009, 1010, 1011, 1012, 1014, 1015, 1016}) {
        EXPECT_EQ(getchannel(e, channel), 0.0f) << channel;
        EXPECT_EQ(getchannel(e, channel, 3), 0.0f) << channel;
    }
    // The lists themselves always exist.
    EXPECT_NE(getchannel(e, 1013), 0.0f);
    EXPECT_NE(getchannel(e, 1017), 0.0f);
}

// Describes one of the two lists. The four channels of a list are consecutive, so countchannel is
// enough to reach them: count, element at index (+1), element by name (+2) and the list (+3).
struct listside {
    char const* what;
    elementlist* (element::*list)();
    unsigned short countchannel;
};

TEST(element, linkchannelsreportlists) {
    listside const sides[] = {{"modifiers", &element::getmodifiers, 1010},
                              {"children", &element::getchildren, 1014}};
    for (auto const& side : sides) {
        SCOPED_TRACE(side.what);
        probe e;
        probe a(21, 0.0f, 1.0f, 0, 0);
        probe b(22, 0.0f, 1.0f, 0, 0);
        (e.*side.list)()->assign({&a, &b});
        // For the modifiers this is 1010, so the calls below use 1010 to 1013; for the children
        // 1014 to 1017.
        unsigned short const count = side.countchannel;
        EXPECT_EQ(getchannel(e, count), 2.0f);
        EXPECT_NE(getchannel(e, count + 1, 0), 0.0f);
        EXPECT_NE(getchannel(e, count + 1, 1), 0.0f);
        EXPECT_EQ(getchannel(e, count + 1, 2), 0.0f);
        EXPECT_EQ(getchannel(e, count + 1, 5), 0.0f);
        EXPECT_NE(getchannel(e, count + 2, 22), 0.0f);
        EXPECT_EQ(getchannel(e, count + 2, 23), 0.0f);
        // The index is taken as 16 bits when it names an element.
        EXPECT_NE(getchannel(e, count + 2, 65536 + 21), 0.0f);
        EXPECT_NE(getchannel(e, count + 3), 0.0f);
    }
}

// farlink would read as 0.0 if its low 32 bits were converted as they are. Setting the lowest bit
// is what keeps a present link distinguishable from an absent one.
TEST(element, presentlinksnevereadzero) {
    probe e;
    e.setmodifyptr(farlink);
    e.setparentptr(farlink);
    e.getmodifiers()->push_back(farlink);
    e.getchildren()->push_back(farlink);
    EXPECT_NE(getchannel(e, 1008), 0.0f);
    EXPECT_NE(getchannel(e, 1009), 0.0f);
    EXPECT_NE(getchannel(e, 1011, 0), 0.0f);
    EXPECT_NE(getchannel(e, 1015, 0), 0.0f);
    // Takes the made-up address out of the lists before e is destroyed.
    e.getmodifiers()->clear();
    e.getchildren()->clear();
}

// Names 21 appear twice, and the two lists hold them in different order, so the lookup must give a
// in one and c in the other.
TEST(element, linkqueries) {
    probe e;
    probe a(21, 0.0f, 1.0f, 0, 0);
    probe b(22, 0.0f, 1.0f, 0, 0);
    probe c(21, 0.5f, 1.0f, 0, 0);
    e.getmodifiers()->assign({&a, &b, &c});
    e.getchildren()->assign({&c, &b});
    EXPECT_EQ(e.getmodifiercount(), 3u);
    EXPECT_EQ(e.getchildcount(), 2u);
    EXPECT_EQ(e.getmodifier(1), &b);
    EXPECT_EQ(e.getmodifier(3), nullptr);
    EXPECT_EQ(e.getchild(0), &c);
    EXPECT_EQ(e.getchild(2), nullptr);
    EXPECT_EQ(e.getmodifierbyname(21), &a);
    EXPECT_EQ(e.getmodifierbyname(23), nullptr);
    EXPECT_EQ(e.getchildbyname(21), &c);
    // Name 0 is an ordinary name that no child has, not a wildcard.
    EXPECT_EQ(e.getchildbyname(0), nullptr);
}

// Gives each copied field a value other than its default, so a field left out of the copy shows
// up.
TEST(element, copyhasnolinks) {
    probe target;
    probe e(5, 0.2f, 0.8f, 6, 7);
    e.settype(4);
    e.settextname("original");
    e.setselected(true);
    e.setrender(false);
    e.setmodifyptr(&target);
    e.setparentptr(&target);
    e.getmodifiers()->push_back(&target);
    e.getchildren()->push_back(&target);

    probe copy(e);
    EXPECT_EQ(copy.getelementtype(), 4);
    EXPECT_EQ(copy.getname(), 5);
    EXPECT_EQ(copy.getstart(), 0.2f);
    EXPECT_EQ(copy.getend(), 0.8f);
    EXPECT_EQ(copy.getmodify(), 6);
    EXPECT_EQ(copy.getparent(), 7);
    EXPECT_TRUE(copy.gettextname() == "original");
    EXPECT_TRUE(copy.getselected());
    EXPECT_FALSE(copy.getrender());
    EXPECT_EQ(copy.getmodifyptr(), nullptr);
    EXPECT_EQ(copy.getparentptr(), nullptr);
    EXPECT_EQ(copy.getmodifiercount(), 0u);
    EXPECT_EQ(copy.getchildcount(), 0u);

    // Renaming the copy shows two things at once: equality ignores the text name, and the two
    // elements do not share the text.
    copy.settextname("renamed");
    EXPECT_TRUE(copy == e);
    EXPECT_TRUE(e.gettextname() == "original");

    // clone hands over ownership, hence the unique_ptr. Deleting through the base pointer relies
    // on the virtual destructor.
    std::unique_ptr<element> cloned(e.clone());
    EXPECT_TRUE(*cloned == e);
    EXPECT_EQ(cloned->getmodifyptr(), nullptr);
    EXPECT_EQ(cloned->getmodifiercount(), 0u);
}

TEST(element, assignmentkeepsthetargetslists) {
    probe other;
    probe e(5, 0.2f, 0.8f, 6, 7);
    e.setmodifyptr(&other);

    probe target(9, 0.0f, 0.5f, 0, 0);
    target.setmodifyptr(&other);
    target.setparentptr(&other);
    target.getmodifiers()->push_back(&other);
    // Two entries here against one modifier, so that swapped lists would give the wrong counts.
    target.getchildren()->assign({&other, &other});
    target = e;
    EXPECT_TRUE(target == e);
    EXPECT_EQ(target.getmodifyptr(), nullptr);
    EXPECT_EQ(target.getparentptr(), nullptr);
    EXPECT_EQ(target.getmodifiercount(), 1u);
    EXPECT_EQ(target.getchildcount(), 2u);

    // Assigning an element to itself must change nothing. Assignment from another element clears
    // both link targets, so the surviving modify link proves that this case is told apart.
    probe& self = e;
    e = self;
    EXPECT_EQ(e.getmodifyptr(), &other);
    EXPECT_EQ(e.getname(), 5);
}

TEST(element, equalitycomparesheadandflags) {
    probe const base(5, 0.2f, 0.8f, 6, 7);
    // Applies one change to a fresh copy of base and requires both operators to agree that the two
    // differ. Where a test expects false, the change must leave the elements equal.
    auto const differs = [&](auto change) {
        probe e = base;
        change(e);
        return e != base && !(e == base);
    };
    EXPECT_TRUE(differs([](probe& e) { e.setname(4); }));
    EXPECT_TRUE(differs([](probe& e) { e.setstart(0.3f); }));
    EXPECT_TRUE(differs([](probe& e) { e.setend(0.9f); }));
    EXPECT_TRUE(differs([](probe& e) { e.setmodify(1); }));
    EXPECT_TRUE(differs([](probe& e) { e.setparent(1); }));
    EXPECT_TRUE(differs([](probe& e) { e.setselected(true); }));
    EXPECT_TRUE(differs([](probe& e) { e.setrender(false); }));
    EXPECT_FALSE(differs([](probe& e) { e.settype(3); }));
    EXPECT_FALSE(differs([](probe& e) { e.settextname("other"); }));
    // The link takes no part in the comparison, so the false address is stored but not followed.
    EXPECT_FALSE(differs([](probe& e) { e.setmodifyptr(farlink); }));
}

// The base callbacks accept a null render, as they do not use it.
TEST(element, callbacksdonothing) {
    probe e;
    EXPECT_FALSE(e.beginsequence(nullptr));
    EXPECT_FALSE(e.beginframe(nullptr));
    EXPECT_FALSE(e.endframe(nullptr));
    EXPECT_FALSE(e.endsequence(nullptr));
}

TEST(element, storedheadlayout) {
    probe e(0x1234, 0.25f, 0.75f, 0xABCD, 0x0102);
    e.settextname("abc");
    e.own = 0xBEEF;
    vekutil::chunk c;
    e.write(c);
    // 14 bytes of fields, 4 of text length, 3 characters, 2 for own and 1 closing byte.
    ASSERT_EQ(c.size, 24u);
    unsigned char const expected[24] = {
        0x34, 0x12,                                        // name
        0x00, 0x00, 0x80, 0x3E,                            // start
        0x00, 0x00, 0x40, 0x3F,                            // end
        0xCD, 0xAB,                                        // modify
        0x02, 0x01,                                        // parent
        0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c', 0xEF, 0xBE, // class data at 18 + 3
        0x00,
    };
    EXPECT_EQ(std::vector<unsigned char>(c.data, c.data + c.size),
              std::vector<unsigned char>(expected, expected + 24));

    probe back;
    back.read(c);
    // The class data starts at 14 + 4 + 3 = 21.
    EXPECT_EQ(back.payload, 21u);
    EXPECT_TRUE(back == e);
    EXPECT_TRUE(back.gettextname() == "abc");
    EXPECT_EQ(back.own, 0xBEEF);
}

// The written element has no text name, so the old one must disappear as well. That is checked on
// its own because operator== would not see it.
TEST(element, readingreplacesthehead) {
    probe written(3, 0.5f, 0.6f, 1, 2);
    vekutil::chunk c;
    written.write(c);
    probe e(9, 0.1f, 0.2f, 7, 8);
    e.settextname("old");
    e.read(c);
    EXPECT_TRUE(e == written);
    EXPECT_EQ(e.gettextname().length(), 0u);
}

// A chunk of exactly n bytes, so that a read past its end is caught by the sanitizers.
vekutil::chunk truncated(vekutil::chunk const& full, std::uint32_t n) {
    vekutil::chunk c;
    // The identifier is kept, or probe's read would return before reaching readhead.
    c.id = full.id;
    c.size = n;
    c.allocate();
    std::copy(full.data, full.data + n, c.data);
    return c;
}

// Cuts a 24-byte chunk at each length from 0 to 23. The limits below are the offsets where a field
// ends: name 2, start 6, end 10, modify 12, parent 14, text 21, own 23.
TEST(element, truncatedheadkeepsdefaults) {
    probe written(0x1234, 0.25f, 0.75f, 0xABCD, 0x0102);
    written.settextname("abc");
    written.own = 0xBEEF;
    vekutil::chunk full;
    written.write(full);
    for (std::uint32_t n = 0; n < full.size; ++n) {
        SCOPED_TRACE(n);
        vekutil::chunk c = truncated(full, n);
        // Starts with values that are neither the defaults nor the written ones, so a field left
        // over from before the read is caught.
        probe e(9, 0.5f, 0.5f, 9, 9);
        e.settextname("old");
        e.read(c);
        EXPECT_EQ(e.getname(), n >= 2 ? 0x1234 : 0);
        EXPECT_EQ(e.getstart(), n >= 6 ? 0.25f : 0.0f);
        EXPECT_EQ(e.getend(), n >= 10 ? 0.75f : 1.0f);
        EXPECT_EQ(e.getmodify(), n >= 12 ? 0xABCD : 0);
        EXPECT_EQ(e.getparent(), n >= 14 ? 0x0102 : 0);
        EXPECT_TRUE(e.gettextname() == (n >= 21 ? "abc" : ""));
        // Until the whole text fits, readhead reports the payload as used up. With n = 20 the text
        // lacks one character, so the offset is 20 and own stays 0.
        EXPECT_EQ(e.payload, n >= 21 ? 21u : n);
        EXPECT_EQ(e.own, n >= 23 ? 0xBEEF : 0);
    }
}

// Overwrites the stored text length with ones that do not fit. In the 24-byte chunk 18 + 7 = 25 is
// already one too many, and 18 + 0xFFFFFFFF would wrap to 17 in 32-bit arithmetic.
TEST(element, textlengthpastthepayload) {
    probe written(7, 0.25f, 0.75f, 1, 2);
    written.settextname("abc");
    vekutil::chunk c;
    written.write(c);
    for (std::uint32_t length : {7u, 100u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        vekutil::le::put32(c.data + 14, length);
        probe e;
        e.read(c);
        EXPECT_EQ(e.getname(), 7);
        EXPECT_EQ(e.getparent(), 2);
        EXPECT_EQ(e.gettextname().length(), 0u);
        EXPECT_EQ(e.payload, c.size);
        EXPECT_EQ(e.own, 0);
    }
}

TEST(element, chunkwithoutblock) {
    vekutil::chunk c;
    c.id = probeid;
    // The size is stated but allocate is not called, so read meets a chunk that claims 40 bytes
    // and has no block.
    c.size = 40;
    probe e(9, 0.5f, 0.5f, 9, 9);
    e.read(c);
    EXPECT_EQ(e, probe());
    EXPECT_EQ(e.payload, 40u);
}

} // namespace
