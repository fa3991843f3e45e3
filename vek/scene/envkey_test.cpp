// Tests of envelope keys: values, copies, equality and the stored record.
#include "vek/scene/envkey.h"

#include <gtest/gtest.h>

#include <vector>

#include "vek/util/littleendian.h"

namespace {

using vek::envkey;
using vek::point3d;

// The constructor makes the values before setvalues runs, because setvalues copies as many floats
// as the key already holds. An empty list gives a count of 0, so nothing is read from data(). A
// list may have at most 9 entries, or the key ends up without values.
envkey makekey(float time, point3d spline, unsigned short type, std::vector<float> values) {
    envkey k(static_cast<unsigned short>(values.size()));
    k.settime(time);
    k.setspline(spline);
    k.settype(type);
    k.setvalues(values.data());
    return k;
}

TEST(envkey, defaults) {
    envkey k;
    EXPECT_EQ(k.gettime(), 0.0f);
    EXPECT_EQ(*k.getspline(), (point3d{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(k.gettype(), 0);
    EXPECT_EQ(k.getvaluecount(), 0);
    EXPECT_EQ(k.getvalues(), nullptr);
    EXPECT_EQ(k.size(), 20u);
}

TEST(envkey, createvalues) {
    // At the limit, 9 is accepted and gives a size of 20 + 4 * 9 = 56, while 10 is refused
    // outright instead of being cut down to 9, leaving 0 values and a size of 20.
    struct {
        unsigned short n;
        unsigned short count;
    } const cases[] = {{0, 0}, {1, 1}, {3, 3}, {9, 9}, {10, 0}, {65535, 0}};
    for (auto const& c : cases) {
        // Starting with four values shows that a zero or refused count also drops what the key
        // held before.
        envkey k(4);
        k.setvalue(0, 5.0f);
        k.createvalues(c.n);
        EXPECT_EQ(k.getvaluecount(), c.count) << c.n;
        EXPECT_EQ(k.getvalues() == nullptr, c.count == 0) << c.n;
        EXPECT_EQ(k.size(), 20u + 4u * c.count) << c.n;
        EXPECT_EQ(envkey(c.n).getvaluecount(), c.count) << c.n;
    }
}

TEST(envkey, valuesbelowthecountonly) {
    envkey k(3);
    // The fourth float lies past the key's count of 3, so 99 must not be taken over.
    float const src[] = {1.5f, -2.0f, 3.25f, 99.0f};
    k.setvalues(src);
    EXPECT_EQ(k.getvalue(0), 1.5f);
    EXPECT_EQ(k.getvalue(1), -2.0f);
    EXPECT_EQ(k.getvalue(2), 3.25f);
    EXPECT_EQ(k.getvalue(3), 0.0f);
    k.setvalue(1, 7.0f);
    k.setvalue(3, 8.0f);
    k.setvalue(9, 8.0f);
    EXPECT_EQ(k.getvalues()[1], 7.0f);
    EXPECT_EQ(k.getvalue(3), 0.0f);
    // Index 3 becomes valid here and must read 0, the value new storage starts with, not the 8
    // ignored above.
    k.createvalues(4);
    EXPECT_EQ(k.getvalue(3), 0.0f);
}

TEST(envkey, copiesareindependent) {
    envkey const k = makekey(0.5f, {0.1f, 0.2f, 0.3f}, 2, {1.0f, 2.0f});
    envkey copy(k);
    EXPECT_TRUE(copy == k);
    copy.setvalue(0, 9.0f);
    EXPECT_EQ(k.getvalue(0), 1.0f);
    EXPECT_NE(copy.getvalues(), k.getvalues());

    // The target holds three values and the source two, so the assignment has to change the count
    // as well as the contents.
    envkey assigned = makekey(0.9f, {}, 1, {4.0f, 5.0f, 6.0f});
    assigned = k;
    EXPECT_TRUE(assigned == k);
    assigned.setvalue(1, -1.0f);
    EXPECT_EQ(k.getvalue(1), 2.0f);

    // The reference puts the same object on both sides without spelling out a self-assignment,
    // which some compilers warn about. Releasing the old values before copying would lose the -1
    // checked below.
    envkey& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.getvaluecount(), 2);
    EXPECT_EQ(assigned.getvalue(1), -1.0f);
}

TEST(envkey, equality) {
    envkey const base = makekey(0.5f, {0.1f, 0.2f, 0.3f}, 1, {1.0f, 2.0f});
    // Both operators must agree: a change counts as seen only when != is true and == is false.
    auto const differs = [&](auto change) {
        envkey k = base;
        change(k);
        return k != base && !(k == base);
    };
    EXPECT_FALSE(differs([](envkey&) {}));
    EXPECT_TRUE(differs([](envkey& k) { k.settime(0.25f); }));
    EXPECT_TRUE(differs([](envkey& k) { k.setspline({0.1f, 0.2f, 0.4f}); }));
    EXPECT_TRUE(differs([](envkey& k) { k.setspline({0.0f, 0.2f, 0.3f}); }));
    EXPECT_TRUE(differs([](envkey& k) { k.settype(0); }));
    EXPECT_TRUE(differs([](envkey& k) { k.setvalue(1, 2.5f); }));
    // The first two values stay 1 and 2 and the added one is 0, so only the count tells the keys
    // apart.
    EXPECT_TRUE(differs([](envkey& k) {
        float const v[] = {1.0f, 2.0f, 0.0f};
        k.createvalues(3);
        k.setvalues(v);
    }));
}

TEST(envkey, clear) {
    envkey k = makekey(0.5f, {0.1f, 0.2f, 0.3f}, 2, {1.0f});
    k.clear();
    EXPECT_TRUE(k == envkey());
    EXPECT_EQ(k.getvalues(), nullptr);
}

TEST(envkey, getspline) {
    envkey k = makekey(0.5f, {0.1f, -0.2f, 0.3f}, 0, {});
    point3d out;
    k.getspline(out);
    EXPECT_EQ(out, (point3d{0.1f, -0.2f, 0.3f}));
}

TEST(envkey, storedrecordlayout) {
    envkey const k = makekey(0.5f, {0.25f, -1.0f, 2.0f}, 2, {1.0f, -0.5f});
    // Four spare bytes of 0xAA follow the 28-byte record and must survive, which shows that write
    // stops at its own end.
    std::vector<unsigned char> bytes(k.size() + 4, 0xAA);
    unsigned char* end = k.write(bytes.data());
    EXPECT_EQ(end, bytes.data() + 28);
    std::vector<unsigned char> const expected = {
        0x00, 0x00, 0x00, 0x3F, // time 0.5
        0x00, 0x00, 0x80, 0x3E, // tension 0.25
        0x00, 0x00, 0x80, 0xBF, // continuity -1
        0x00, 0x00, 0x00, 0x40, // bias 2
        0x02, 0x00,             // type
        0x02, 0x00,             // value count
        0x00, 0x00, 0x80, 0x3F, // 1.0
        0x00, 0x00, 0x00, 0xBF, // -0.5
        0xAA, 0xAA, 0xAA, 0xAA,
    };
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(envkey::storedsize(bytes.data()), 28u);

    // Time, spline, type and count all differ from the record, so whatever read failed to replace
    // would break the equality.
    envkey back = makekey(0.9f, {}, 1, {7.0f, 7.0f, 7.0f, 7.0f});
    EXPECT_EQ(back.read(bytes.data()), bytes.data() + 28);
    EXPECT_TRUE(back == k);
}

TEST(envkey, roundtrips) {
    envkey const keys[] = {
        envkey(),
        makekey(1.0f, {1.0f, 1.0f, 1.0f}, 0,
                {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f}),
        makekey(-0.0f, {-0.5f, 0.0f, 0.5f}, 7, {1e30f}),
    };
    for (envkey const& k : keys) {
        // The buffer has exactly the record's size: 20, 56 and 24 bytes for keys with 0, 9 and 1
        // values.
        std::vector<unsigned char> bytes(k.size());
        EXPECT_EQ(k.write(bytes.data()), bytes.data() + bytes.size());
        envkey back(5);
        EXPECT_EQ(back.read(bytes.data()), bytes.data() + bytes.size());
        EXPECT_TRUE(back == k);
    }
}

TEST(envkey, recordwithtoomanyvaluesisskipped) {
    std::vector<unsigned char> bytes(20 + 4 * 10);
    vekutil::le::putfloat(bytes.data(), 0.75f);
    vekutil::le::put16(bytes.data() + 16, 1);
    vekutil::le::put16(bytes.data() + 18, 10);
    for (std::size_t i = 0; i < 10; ++i) {
        vekutil::le::putfloat(bytes.data() + 20 + 4 * i, float(i));
    }
    EXPECT_EQ(envkey::storedsize(bytes.data()), 60u);
    envkey k(3);
    // The position still advances by 20 + 4 * 10 = 60, so a record stored after this one could be
    // found, and the time and type are loaded although the values are not.
    EXPECT_EQ(k.read(bytes.data()), bytes.data() + 60);
    EXPECT_EQ(k.gettime(), 0.75f);
    EXPECT_EQ(k.gettype(), 1);
    EXPECT_EQ(k.getvaluecount(), 0);
    EXPECT_EQ(k.getvalues(), nullptr);
}

} // namespace
