// The pictures of a clip, made ready ahead of the frames that show them.
#include "tools/vek/clipfeed.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vektool {

namespace {

// Prepares BGRA frames of one size, from a still picture fitted once or from a video that a worker
// thread decodes into a ring of slots. The worker fills slot i % depth and raises made; frame(i)
// waits for that and returns a pointer into the ring, and release(i) lets the worker overwrite the
// slot with frame i + depth. The mutex guards the counters, flags and message, while pixels are
// written outside it, kept apart from readers by made and released.
bool makeframe(std::uint32_t width, std::uint32_t height, vekutil::image& frame) {
    frame.cleanup();
    frame.type = 18;
    frame.roworder = 2;
    frame.rowalign = 4;
    frame.width = frame.bufwidth = width;
    frame.height = frame.bufheight = height;
    return frame.createbuffer();
}

// Measured between row addresses so that padding counts; a picture of one row has no second
// address, so its row bytes serve instead.
std::size_t strideof(vekutil::image const& picture) {
    return picture.height > 1 ? std::size_t(picture.rowaddress(1) - picture.rowaddress(0))
                              : picture.rowbytes;
}

} // namespace

struct clipfeed::record {
    bool video = false;
    vekutil::image slots[depth];
    unsigned long frames = 0;
    std::unique_ptr<vekvideo::videodecoder> decoder;
    std::int64_t start = 0;
    vekvideo::rational rate{25, 1};
    vekvideo::rational shape{1, 1}; // of the video's pixels, in the frame's
    std::unique_ptr<picturefitter> fitter;

    mutable std::mutex lock;
    std::condition_variable changed;
    unsigned long made = 0;     // frames below this are ready
    std::vector<char> released; // for each frame, whether it may be reused
    bool stopping = false;
    bool failed = false;
    std::string problem;
    std::int64_t concealed = 0;
    std::thread worker;

    // Setting stopping under the lock keeps the worker from missing it between testing its
    // condition and going to sleep. The join must finish before the members go, since the worker
    // uses the slots, decoder and fitter; a decode under way is completed first.
    ~record() {
        {
            std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        changed.notify_all();
        if (worker.joinable()) {
            worker.join();
        }
    }

    // Decodes the picture of frame i into its slot; false with problem set when none comes.
    bool decode(unsigned long i, vekutil::image& slot, vekutil::image& scratch) {
        // A negative start holds the first picture until the clock reaches 0: with start -3,
        // frames 0 to 3 all ask for tick 0.
        std::int64_t const ticks = std::max<std::int64_t>(0, start + std::int64_t(i));
        vekvideo::streaminfo const& info = decoder->getinfo();
        // When size and pixel shape already match, the decoder writes straight into the slot,
        // without the scratch picture and the fitting.
        bool const direct = info.width == int(slot.width) && info.height == int(slot.height) &&
                            !aspectdiffers(info.width, info.height, shape, slot.width, slot.height);
        if (direct) {
            if (!decoder->readframeat(ticks, rate, slot.rowaddress(0), strideof(slot))) {
                return false;
            }
        } else if (!decoder->readframeat(ticks, rate, scratch) ||
                   !fitter->fit(scratch.rowaddress(0), int(scratch.width), int(scratch.height),
                                strideof(scratch), shape, slot.rowaddress(0), strideof(slot))) {
            return false;
        }
        return true;
    }

    void run() {
        vekutil::image scratch;
        for (unsigned long i = 0; i < frames; ++i) {
            {
                std::unique_lock<std::mutex> hold(lock);
                // Frame i takes over the slot of frame i - depth, so with a depth of 4, frame 4
                // waits for the release of frame 0, while frames 0 to 3 start on unused slots.
                changed.wait(hold,
                             [&] { return stopping || i < depth || released[i - depth] != 0; });
                if (stopping) {
                    return;
                }
            }
            // Runs without the lock so that frame() and release() are not held up by a decode;
            // frame() does not hand this slot out as frame i until made passes i.
            bool const good = decode(i, slots[i % depth], scratch);
            std::lock_guard<std::mutex> hold(lock);
            if (!good) {
                failed = true;
                problem = decoder->problem();
                changed.notify_all();
                return;
            }
            made = i + 1;
            concealed = decoder->getconcealedcount();
            changed.notify_all();
        }
    }
};

clipfeed::clipfeed() : m(std::make_unique<record>()) {}

clipfeed::~clipfeed() = default;

bool clipfeed::showpicture(vekutil::image const& picture, std::uint32_t width, std::uint32_t height,
                           fitmode mode, std::string& problem) {
    // Dropping the old record joins the worker of an earlier video and ends the life of pictures
    // that frame() returned from it.
    m = std::make_unique<record>();
    vekutil::image bgra;
    if (!makeframe(picture.width, picture.height, bgra) || !makeframe(width, height, m->slots[0])) {
        problem = "the picture is too large to hold";
        return false;
    }
    picture.copyconvert(bgra);
    picturefitter fitter(width, height, mode);
    if (!fitter.fit(bgra.rowaddress(0), int(bgra.width), int(bgra.height), strideof(bgra),
                    vekvideo::rational{1, 1}, m->slots[0].rowaddress(0), strideof(m->slots[0]))) {
        problem = "the picture cannot be scaled to the frame";
        return false;
    }
    return true;
}

void clipfeed::showvideo(std::unique_ptr<vekvideo::videodecoder> video, std::int64_t start,
                         vekvideo::rational rate, unsigned long frames, std::uint32_t width,
                         std::uint32_t height, fitmode mode, vekvideo::rational framepixel) {
    m = std::make_unique<record>();
    m->video = true;
    m->decoder = std::move(video);
    m->shape = inframepixels(m->decoder->getinfo().sampleaspect, framepixel);
    m->start = start;
    m->rate = rate;
    m->frames = frames;
    m->released.assign(frames, 0);
    m->fitter = std::make_unique<picturefitter>(width, height, mode);
    for (vekutil::image& slot : m->slots) {
        if (!makeframe(width, height, slot)) {
            m->failed = true;
            m->problem = "a frame of this size cannot be held";
            return;
        }
    }
    // Started last, because the worker reads the settings above without the lock.
    m->worker = std::thread([this] { m->run(); });
}

vekutil::image const* clipfeed::frame(unsigned long i) {
    if (!m->video) {
        return m->slots[0].buffer != nullptr ? &m->slots[0] : nullptr;
    }
    std::unique_lock<std::mutex> hold(m->lock);
    // Must come before the wait: made never passes frames, so a wait for such a frame would not
    // end unless decoding failed.
    if (i >= m->frames) {
        return nullptr;
    }
    // After a failure, frames made before it can still be returned; later ones give null.
    m->changed.wait(hold, [&] { return m->failed || i < m->made; });
    // A released slot may already hold frame i + depth, so it is not handed out again.
    return i < m->made && m->released[i] == 0 ? &m->slots[i % depth] : nullptr;
}

void clipfeed::release(unsigned long i) {
    if (!m->video) {
        return;
    }
    {
        std::lock_guard<std::mutex> hold(m->lock);
        if (i < m->frames) {
            m->released[i] = 1;
        }
    }
    m->changed.notify_all();
}

std::string clipfeed::problem() const {
    std::lock_guard<std::mutex> hold(m->lock);
    return m->problem;
}

std::int64_t clipfeed::concealedcount() const {
    std::lock_guard<std::mutex> hold(m->lock);
    return m->concealed;
}

} // namespace vektool
