// The engine's worker threads.
#include "plugins/softengine/threadpool.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace softengine {

// A run ends when its last job is done, not when every worker has come by: a worker the system
// has not woken yet cannot hold up the frame. The ticket holds the run's number beside the next
// job's index, so that a worker arriving late takes nothing from a later run.
struct threadpool::record {
    std::vector<std::thread> workers;
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable finished;
    std::function<void(unsigned)> const* job = nullptr;
    unsigned jobs = 0;
    std::uint32_t round = 0;
    std::atomic<std::uint64_t> ticket{0}; // round << 32 | next job
    std::atomic<unsigned> done{0};
    bool stopping = false;
};

threadpool::threadpool(unsigned count) : p(std::make_unique<record>()) {
    unsigned const workers = count > 1 ? count - 1 : 0;
    for (unsigned i = 0; i < workers; ++i) {
        p->workers.emplace_back([this] { work(); });
    }
}

threadpool::~threadpool() {
    {
        std::lock_guard<std::mutex> hold(p->lock);
        p->stopping = true;
    }
    p->wake.notify_all();
    for (std::thread& t : p->workers) {
        t.join();
    }
}

unsigned threadpool::size() const {
    return unsigned(p->workers.size()) + 1;
}

void threadpool::run(unsigned jobs, std::function<void(unsigned)> const& job) {
    if (p->workers.empty() || jobs <= 1) {
        for (unsigned i = 0; i < jobs; ++i) {
            job(i);
        }
        return;
    }
    std::uint32_t round = 0;
    {
        std::lock_guard<std::mutex> hold(p->lock);
        p->job = &job;
        p->jobs = jobs;
        p->done.store(0);
        round = ++p->round;
        p->ticket.store(std::uint64_t(round) << 32);
    }
    p->wake.notify_all();
    takejobs(round, job, jobs);
    std::unique_lock<std::mutex> hold(p->lock);
    p->finished.wait(hold, [&] { return p->done.load() == jobs; });
    p->job = nullptr;
}

void threadpool::work() {
    std::uint32_t seen = 0;
    for (;;) {
        std::function<void(unsigned)> const* job = nullptr;
        unsigned jobs = 0;
        {
            std::unique_lock<std::mutex> hold(p->lock);
            p->wake.wait(hold, [&] { return p->stopping || p->round != seen; });
            if (p->stopping) {
                return;
            }
            seen = p->round;
            job = p->job;
            jobs = p->jobs;
        }
        if (job != nullptr) {
            takejobs(seen, *job, jobs);
        }
    }
}

void threadpool::takejobs(std::uint32_t round, std::function<void(unsigned)> const& job,
                          unsigned jobs) {
    for (;;) {
        std::uint64_t t = p->ticket.load();
        unsigned i = 0;
        do {
            i = unsigned(t & 0xFFFFFFFFu);
            if (std::uint32_t(t >> 32) != round || i >= jobs) {
                return;
            }
        } while (!p->ticket.compare_exchange_weak(t, t + 1));
        job(i);
        if (p->done.fetch_add(1) + 1 == jobs) {
            // Taking the lock orders the count before the wait's check of it.
            { std::lock_guard<std::mutex> hold(p->lock); }
            p->finished.notify_all();
        }
    }
}

unsigned threadpool::configuredcount() {
    if (char const* value = std::getenv("VEK_SOFTENGINE_THREADS")) {
        char* end = nullptr;
        long const n = std::strtol(value, &end, 10);
        if (end != value && *end == '\0' && n > 0) {
            return unsigned(std::min(n, 256l));
        }
    }
    unsigned const cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

} // namespace softengine
