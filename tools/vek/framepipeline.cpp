// Frames written on worker threads.
#include "tools/vek/framepipeline.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace vektool {

// Passes pictures from a renderer to worker threads and recycles them. A pool picture goes from
// free through acquire to the renderer, through submit into queue, and from a worker back to free,
// so slow writing holds rendering back once free is empty. One mutex guards the lists, count and
// flags, and one condition announces their changes. After a first failure broken stays set:
// acquire gives null and the workers only empty the queue.
struct framepipeline::record {
    struct job {
        unsigned long index;
        vekutil::image const* frame;
        std::function<void()> written; // empty: the frame returns to the pool
    };

    writer write;
    std::vector<std::unique_ptr<vekutil::image>> pool;
    std::vector<vekutil::image*> free;
    std::deque<job> queue;
    unsigned busy = 0;
    bool stopping = false;
    bool broken = false;
    std::string problem;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::thread> workers;

    void work() {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            changed.wait(hold, [&] { return stopping || !queue.empty(); });
            if (queue.empty()) {
                return;
            }
            job const next = queue.front();
            queue.pop_front();
            ++busy;
            // A skipped job still passes through the steps below, so its callback runs and its
            // picture is given back.
            bool const skip = broken || stopping;
            hold.unlock();
            std::string failure;
            bool const good = skip || write(next.index, *next.frame, failure);
            if (next.written) {
                // Runs without the lock, so the callback may take locks of its own, and before
                // busy drops, so finish waits for it too.
                next.written();
            }
            hold.lock();
            --busy;
            if (!good && !broken) {
                broken = true;
                problem = failure;
            }
            if (!next.written) {
                // An empty callback marks a pool picture, which was created non-const; a caller
                // queueing its own picture must pass a non-empty one.
                free.push_back(const_cast<vekutil::image*>(next.frame));
            }
            changed.notify_all();
        }
    }
};

framepipeline::framepipeline(std::uint32_t width, std::uint32_t height, unsigned workers,
                             writer write)
    : m(std::make_unique<record>()) {
    m->write = std::move(write);
    workers = workers == 0 ? 1 : workers;
    // With 3 workers the pool has 5 pictures: one for each worker, one being rendered and one
    // waiting.
    for (unsigned i = 0; i < workers + 2; ++i) {
        auto frame = std::make_unique<vekutil::image>();
        frame->type = 18;
        frame->roworder = 2;
        frame->rowalign = 4;
        frame->width = frame->bufwidth = width;
        frame->height = frame->bufheight = height;
        if (!frame->createbuffer()) {
            m->broken = true;
            m->problem = "the frames cannot be held in memory";
            break;
        }
        m->free.push_back(frame.get());
        m->pool.push_back(std::move(frame));
    }
    for (unsigned i = 0; i < workers; ++i) {
        m->workers.emplace_back([this] { m->work(); });
    }
}

framepipeline::~framepipeline() {
    {
        std::lock_guard<std::mutex> hold(m->lock);
        // Set under the lock so that a worker about to sleep cannot miss it; workers leave only
        // once the queue is empty.
        m->stopping = true;
    }
    m->changed.notify_all();
    for (std::thread& worker : m->workers) {
        worker.join();
    }
}

vekutil::image* framepipeline::acquire() {
    std::unique_lock<std::mutex> hold(m->lock);
    m->changed.wait(hold, [&] { return m->broken || !m->free.empty(); });
    if (m->broken) {
        return nullptr;
    }
    vekutil::image* frame = m->free.back();
    m->free.pop_back();
    return frame;
}

void framepipeline::submit(unsigned long index, vekutil::image* frame) {
    submit(index, frame, {});
}

void framepipeline::submit(unsigned long index, vekutil::image const* frame,
                           std::function<void()> written) {
    {
        std::lock_guard<std::mutex> hold(m->lock);
        m->queue.push_back(record::job{index, frame, std::move(written)});
    }
    m->changed.notify_all();
}

bool framepipeline::finish(std::string& problem) {
    std::unique_lock<std::mutex> hold(m->lock);
    // An empty queue is not enough: a frame already taken from it may still be with its writer,
    // which busy counts.
    m->changed.wait(hold, [&] { return m->queue.empty() && m->busy == 0; });
    problem = m->problem;
    return !m->broken;
}

bool framepipeline::failed() const {
    std::lock_guard<std::mutex> hold(m->lock);
    return m->broken;
}

} // namespace vektool
