// The engine's worker threads.
#include "plugins/softengine/threadpool.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace softengine {

namespace {

// How long a thread keeps looking for what it waits for before it sleeps. Frames follow each
// other closely, and waking a sleeping thread takes longer than a band takes to draw.
constexpr auto spinning = std::chrono::microseconds(500);

// Whether ready() held before the spin ran out, giving the processor away between looks.
template <typename F> bool spinfor(F const& ready) {
    auto const until = std::chrono::steady_clock::now() + spinning;
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

} // namespace

// A run ends when its last job is done, not when every worker has come by: a worker the system
// has not woken yet cannot hold up the frame. The ticket holds the run's number beside the next
// job's index, so that a worker arriving late takes nothing from a later run. Waiting threads
// spin a while before they sleep, and the threads asleep are counted, so that a run wakes them
// only when there are some.
struct threadpool::record {
    std::vector<std::thread> workers;
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable finished;
    std::function<void(unsigned)> const* job = nullptr;
    unsigned jobs = 0;
    std::atomic<std::uint32_t> round{0};
    std::atomic<std::uint64_t> ticket{0}; // round << 32 | next job
    std::atomic<unsigned> done{0};
    std::atomic<bool> stopping{false};
    unsigned sleeping = 0; // workers waiting on wake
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
        p->stopping.store(true);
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
    bool asleep = false;
    {
        std::lock_guard<std::mutex> hold(p->lock);
        p->job = &job;
        p->jobs = jobs;
        p->done.store(0);
        round = p->round.load() + 1;
        p->ticket.store(std::uint64_t(round) << 32);
        p->round.store(round);
        asleep = p->sleeping > 0;
    }
    if (asleep) {
        p->wake.notify_all();
    }
    takejobs(round, job, jobs);
    auto const alldone = [&] { return p->done.load() == jobs; };
    spinfor(alldone);
    std::unique_lock<std::mutex> hold(p->lock);
    p->finished.wait(hold, alldone);
    p->job = nullptr;
}

void threadpool::work() {
    std::uint32_t seen = 0;
    for (;;) {
        std::function<void(unsigned)> const* job = nullptr;
        unsigned jobs = 0;
        auto const called = [&] { return p->stopping.load() || p->round.load() != seen; };
        bool const early = spinfor(called);
        {
            std::unique_lock<std::mutex> hold(p->lock);
            if (!early) {
                ++p->sleeping;
                p->wake.wait(hold, called);
                --p->sleeping;
            }
            if (p->stopping.load()) {
                return;
            }
            seen = p->round.load();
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
