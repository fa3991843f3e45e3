// Tests of the host's idle hook: getmessage gives the hook its turn before it gives up.
#include <gtest/gtest.h>

#include "vek/windowsystem/idle.h"
#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"

namespace {

using namespace vek::platform;

int turns = 0;

// Posts a message on its second turn and stops answering true after it.
bool postsonsecondturn() {
    ++turns;
    if (turns == 2) {
        postmessage(0, WM_USER + 7, 0, 0);
    }
    return turns <= 2;
}

TEST(IdleHook, GetmessageWaitsForWhatTheHookQueues) {
    turns = 0;
    setidlehook(&postsonsecondturn);
    message msg;
    EXPECT_EQ(getmessage(&msg, 0, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_USER + 7);
    EXPECT_EQ(turns, 2);
    // Nothing more comes: the hook answers false and getmessage gives up as before.
    EXPECT_EQ(getmessage(&msg, 0, 0, 0), -1);
    EXPECT_EQ(turns, 3);
    setidlehook(nullptr);
    EXPECT_FALSE(runidlehook());
    EXPECT_EQ(getmessage(&msg, 0, 0, 0), -1);
    EXPECT_EQ(turns, 3);
}

} // namespace
