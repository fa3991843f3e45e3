// The engine's worker threads: every job of a run done once, and its results seen by the caller,
// whether the workers were spinning or asleep when the run began.
#include "plugins/softengine/threadpool.h"

#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using softengine::threadpool;

// Runs jobs jobs on the pool and checks that each was called exactly once; the counts are plain
// integers, so a result not handed back before run returns shows (and ThreadSanitizer sees it).
void expecteachonce(threadpool& pool, unsigned jobs) {
    std::vector<int> calls(jobs, 0);
    pool.run(jobs, [&](unsigned i) { ++calls[i]; });
    for (unsigned i = 0; i < jobs; ++i) {
        ASSERT_EQ(calls[i], 1) << "job " << i << " of " << jobs;
    }
}

TEST(threadpool, runseveryjoboncewhateverthecounts) {
    for (unsigned threads : {1u, 2u, 5u}) {
        threadpool pool(threads);
        EXPECT_EQ(pool.size(), threads);
        for (unsigned jobs : {0u, 1u, 2u, 7u, 68u, 300u}) {
            expecteachonce(pool, jobs);
        }
    }
}

// Runs that follow each other at once find the workers still spinning; runs after a pause find
// them asleep.
TEST(threadpool, runsbacktobackandaftertheworkersslept) {
    threadpool pool(4);
    for (int round = 0; round < 500; ++round) {
        expecteachonce(pool, 1 + unsigned(round % 40));
    }
    for (int round = 0; round < 4; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        expecteachonce(pool, 33);
    }
}

TEST(threadpool, closeswithworkersspinningorasleep) {
    {
        threadpool pool(3);
        expecteachonce(pool, 10);
    }
    {
        threadpool pool(3);
        expecteachonce(pool, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace
