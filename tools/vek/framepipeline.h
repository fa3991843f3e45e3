// Frames written on worker threads while the next ones render: a pool of frame pictures, a
// queue of finished frames and the threads that hand them to their writer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "vek/util/image.h"

namespace vektool {

class framepipeline {
  public:
    // Writes frame `index`; false with problem set when it cannot. Called on the workers.
    using writer =
        std::function<bool(unsigned long index, vekutil::image const& frame, std::string& problem)>;

    // With one worker the frames reach the writer in the order they were handed in; with more,
    // in any order and at once. The pool holds BGRA frames (type 18, top row first) of the size.
    framepipeline(std::uint32_t width, std::uint32_t height, unsigned workers, writer write);
    // Lets the queued frames go unwritten and stops the workers.
    ~framepipeline();
    framepipeline(framepipeline const&) = delete;
    framepipeline& operator=(framepipeline const&) = delete;

    // A frame of the pool to render into, waiting for one to be free; null once a write has
    // failed or the pool cannot be made.
    vekutil::image* acquire();
    // Queues a frame of the pool as frame `index`; it returns to the pool once written.
    void submit(unsigned long index, vekutil::image* frame);
    // Queues a picture that is not the pool's; `written` is called (on a worker) once it is no
    // longer needed, whether written or not.
    void submit(unsigned long index, vekutil::image const* frame, std::function<void()> written);

    // Waits until every queued frame is written. False with problem set after a failure.
    bool finish(std::string& problem);
    bool failed() const;

  private:
    struct record;
    std::unique_ptr<record> m;
};

} // namespace vektool
