// Tests of the frame pipeline: frames rendered into its pool on one thread and written on its
// workers, in order with one worker, each exactly once with several, stopped by a failed write.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include "tools/vek/framepipeline.h"
#include "vek/util/image.h"

namespace {

using vektool::framepipeline;

constexpr std::uint32_t width = 8, height = 4;

// Marks every pixel of a frame with its index, as rendering it would.
void paint(vekutil::image& frame, unsigned long index) {
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            unsigned char* p = frame.pixaddress(x, y);
            p[0] = static_cast<unsigned char>(index);
            p[1] = static_cast<unsigned char>(x);
            p[2] = static_cast<unsigned char>(y);
            p[3] = 255;
        }
    }
}

bool painted(vekutil::image const& frame, unsigned long index) {
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            unsigned char const* p = frame.pixaddress(x, y);
            if (p[0] != static_cast<unsigned char>(index) || p[1] != x || p[2] != y) {
                return false;
            }
        }
    }
    return true;
}

// What the workers were handed: the indexes in the order written, and whether every frame held
// what was painted into it. Writing frame `failing` fails.
struct writelog {
    std::mutex lock;
    std::vector<unsigned long> indexes;
    bool allpainted = true;
    unsigned long failing = ~0ul;

    framepipeline::writer writer() {
        return [this](unsigned long index, vekutil::image const& frame, std::string& problem) {
            bool const good = painted(frame, index);
            std::lock_guard<std::mutex> hold(lock);
            indexes.push_back(index);
            allpainted = allpainted && good;
            if (index == failing) {
                problem = "the disk is full";
                return false;
            }
            return true;
        };
    }
};

std::vector<unsigned long> upto(unsigned long count) {
    std::vector<unsigned long> all(count);
    std::iota(all.begin(), all.end(), 0ul);
    return all;
}

// Renders frames 0 to count - 1 into the pipeline's pool until it refuses one; the number
// handed in.
unsigned long renderframes(framepipeline& pipe, unsigned long count) {
    for (unsigned long i = 0; i < count; ++i) {
        vekutil::image* frame = pipe.acquire();
        if (frame == nullptr) {
            return i;
        }
        paint(*frame, i);
        pipe.submit(i, frame);
    }
    return count;
}

TEST(framepipeline, oneworkerwritestheframesinorder) {
    writelog log;
    framepipeline pipe(width, height, 1, log.writer());
    // Many more frames than the pool holds: rendering waits for frames to come back.
    EXPECT_EQ(renderframes(pipe, 40), 40ul);
    std::string problem;
    EXPECT_TRUE(pipe.finish(problem));
    EXPECT_EQ(problem, "");
    EXPECT_EQ(log.indexes, upto(40));
    EXPECT_TRUE(log.allpainted);
}

TEST(framepipeline, severalworkerswriteeveryframeonce) {
    for (unsigned workers : {2u, 4u, 7u}) {
        writelog log;
        framepipeline pipe(width, height, workers, log.writer());
        EXPECT_EQ(renderframes(pipe, 100), 100ul);
        std::string problem;
        EXPECT_TRUE(pipe.finish(problem)) << problem;
        std::sort(log.indexes.begin(), log.indexes.end());
        EXPECT_EQ(log.indexes, upto(100)) << workers << " workers";
        EXPECT_TRUE(log.allpainted) << workers << " workers";
    }
}

TEST(framepipeline, afailedwritestopsrendering) {
    for (unsigned workers : {1u, 3u}) {
        writelog log;
        log.failing = 5;
        framepipeline pipe(width, height, workers, log.writer());
        unsigned long const handed = renderframes(pipe, 1000);
        EXPECT_LT(handed, 1000ul) << "rendering goes on after the failure";
        std::string problem;
        EXPECT_FALSE(pipe.finish(problem));
        EXPECT_EQ(problem, "the disk is full");
        EXPECT_TRUE(pipe.failed());
        EXPECT_EQ(pipe.acquire(), nullptr);
    }
}

// A picture of the frame size painted as frame 0, standing for a clip's own frame.
vekutil::image outsidepicture() {
    vekutil::image picture;
    picture.type = 18;
    picture.roworder = 2;
    picture.rowalign = 4;
    picture.width = picture.bufwidth = width;
    picture.height = picture.bufheight = height;
    EXPECT_TRUE(picture.createbuffer());
    paint(picture, 0);
    return picture;
}

// Holds the workers in their writes until released.
struct gate {
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    int handedback = 0;

    void wait() {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return open; });
    }
    void release() {
        std::lock_guard<std::mutex> hold(lock);
        open = true;
        changed.notify_all();
    }
    std::function<void()> counter() {
        return [this] {
            std::lock_guard<std::mutex> hold(lock);
            ++handedback;
        };
    }
};

TEST(framepipeline, framesqueuedbehindafailedwritegounwritten) {
    vekutil::image const picture = outsidepicture();
    writelog log;
    log.failing = 5;
    gate g;
    framepipeline::writer const logged = log.writer();
    framepipeline pipe(width, height, 1,
                       [&](unsigned long index, vekutil::image const& frame, std::string& problem) {
                           if (index == 5) {
                               g.wait();
                           }
                           return logged(index, frame, problem);
                       });
    for (unsigned long i = 0; i < 10; ++i) {
        pipe.submit(i, &picture, g.counter());
    }
    g.release();
    std::string problem;
    EXPECT_FALSE(pipe.finish(problem));
    EXPECT_EQ(log.indexes, upto(6));
    EXPECT_EQ(g.handedback, 10);
}

// Pictures that are not the pool's (a clip's own frame shown as it is) are handed back once each,
// written or not, also when the pipeline is dropped with frames still queued.
TEST(framepipeline, outsidepicturesarehandedbackonceeach) {
    vekutil::image const picture = outsidepicture();
    gate g;
    {
        framepipeline pipe(width, height, 1,
                           [&](unsigned long, vekutil::image const& frame, std::string&) {
                               g.wait();
                               return painted(frame, 0);
                           });
        for (unsigned long i = 0; i < 10; ++i) {
            pipe.submit(i, &picture, g.counter());
        }
        g.release();
    }
    EXPECT_EQ(g.handedback, 10);
}

} // namespace
