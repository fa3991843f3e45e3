// The context in which an effect is played.
#include "vek/render/render.h"

namespace vek {

struct render::record {
    float aspect = 0.0f;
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

float render::getaspect() const {
    return m->aspect;
}

void render::setaspect(float aspect) {
    m->aspect = aspect;
}

} // namespace vek
