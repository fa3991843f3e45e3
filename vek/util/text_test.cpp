// Tests of the string class: buffers, composing, pieces, search, editing, numbers, stored form.
#include "vek/util/text.h"

#include <gtest/gtest.h>

namespace {

using vekutil::text;

TEST(Text, NewTextIsEmpty) {
    text t;
    EXPECT_EQ(t.length(), 0u);
    EXPECT_EQ(t.buffersize(), 1u);
    EXPECT_STREQ(t.cstring(), "");
}

TEST(Text, ComposesNumbers) {
    text name("consumer");
    name += 42L;
    EXPECT_STREQ(name.cstring(), "consumer42");
    EXPECT_TRUE(name == "consumer42");
}

} // namespace
