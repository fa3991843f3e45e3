// Pictures scaled through libswscale.
#include "tools/vek/picturescaler.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace vektool {

struct picturescaler::record {
    SwsContext* scaler = nullptr;

    // sws_freeContext accepts null, so a record that never scaled anything is destroyed the same
    // way.
    ~record() { sws_freeContext(scaler); }
};

picturescaler::picturescaler() : m(new record) {}

picturescaler::~picturescaler() {
    delete m;
}

bool picturescaler::scale(unsigned char const* source, int width, int height, std::size_t stride,
                          unsigned char* target, int targetwidth, int targetheight,
                          std::size_t targetstride) {
    // sws_getCachedContext returns the given context when sizes and formats are unchanged;
    // otherwise it frees that one and makes another. The result must therefore replace the stored
    // pointer even when it is null, or the destructor would free a context twice.
    m->scaler =
        sws_getCachedContext(m->scaler, width, height, AV_PIX_FMT_BGRA, targetwidth, targetheight,
                             AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (m->scaler == nullptr) {
        return false;
    }
    int const sourcestride[1] = {int(stride)};
    int const destinationstride[1] = {int(targetstride)};
    sws_scale(m->scaler, &source, sourcestride, 0, height, &target, destinationstride);
    return true;
}

} // namespace vektool
