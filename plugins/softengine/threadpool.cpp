// The engine's worker threads.
#include "plugins/softengine/threadpool.h"

#include <atomic>
#include <cstdlib>
#include <memory>

namespace softengine {

struct threadpool::record {
    std::vector<std::thread> workers;
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable finished;
    std::function<void(unsigned)> const* job = nullptr;
    unsigned jobs = 0;
    std::atomic<unsigned> next{0};
    unsigned busy = 0;       // workers inside the current run
    unsigned long round = 0; // counts runs, so that a worker joins each run once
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
    {
        std::lock_guard<std::mutex> hold(p->lock);
        p->job = &job;
        p->jobs = jobs;
        p->next.store(0);
        p->busy = unsigned(p->workers.size());
        ++p->round;
    }
    p->wake.notify_all();
    takejobs();
    std::unique_lock<std::mutex> hold(p->lock);
    p->finished.wait(hold, [this] { return p->busy == 0; });
    p->job = nullptr;
}

void threadpool::work() {
    unsigned long seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(p->lock);
            p->wake.wait(hold, [&] { return p->stopping || p->round != seen; });
            if (p->stopping) {
                return;
            }
            seen = p->round;
        }
        takejobs();
        std::lock_guard<std::mutex> hold(p->lock);
        if (--p->busy == 0) {
            p->finished.notify_one();
        }
    }
}

void threadpool::takejobs() {
    for (;;) {
        unsigned const i = p->next.fetch_add(1);
        if (i >= p->jobs) {
            return;
        }
        (*p->job)(i);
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
