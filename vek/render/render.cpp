// The context in which an effect is played.
#include "vek/render/render.h"

namespace vek {

struct render::record {
    float percent = 0.0f;
};

render::render() : m(new record) {}

render::~render() {
    delete m;
}

float render::getpercent() const {
    return m->percent;
}

void render::setpercent(float percent) {
    m->percent = percent;
}

} // namespace vek
