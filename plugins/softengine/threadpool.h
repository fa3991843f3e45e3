// The engine's worker threads: runs numbered jobs of one frame on every thread at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace softengine {

// A pool of count - 1 workers; the thread that calls run works as the last one. The jobs of a
// run are handed out one at a time, so fast threads take more of them.
class threadpool {
  public:
    explicit threadpool(unsigned count);
    threadpool(threadpool const&) = delete;
    threadpool& operator=(threadpool const&) = delete;
    ~threadpool();

    unsigned size() const;
    // Calls job(0) .. job(jobs - 1), each once, spread over the threads; returns when all are
    // done. Not reentrant.
    void run(unsigned jobs, std::function<void(unsigned)> const& job);

    // The thread count chosen for the engine: VEK_SOFTENGINE_THREADS when it holds a positive
    // number, else the number of processor cores (at least 1).
    static unsigned configuredcount();

  private:
    struct record;
    std::unique_ptr<record> p;

    void work();
    void takejobs(std::uint32_t round, std::function<void(unsigned)> const& job, unsigned jobs);
};

} // namespace softengine
