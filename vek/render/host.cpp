// The host: the embedding application's bridge to the library, and the services it owns.
#include "vek/render/host.h"

#include "vek/render/effectorg.h"
#include "vek/render/pluginorg.h"
#include "vek/render/render.h"
#include "vek/util/registry.h"

namespace vek {

// The members are made in this order and torn down by the destructor in the reverse one.
struct host::record {
    vekutil::registry key;
    pluginorg* plugins = nullptr;
    effectorg* effects = nullptr;
    vek::render* render = nullptr;
};

host::host() : m(new record) {
    m->plugins = new pluginorg;
    m->effects = new effectorg;
    m->render = new vek::render;
    m->render->sethost(this);
}

host::~host() {
    delete m->render;
    delete m->effects;
    delete m->plugins;
    m->key.close();
    delete m;
}

bool host::cangetpreview() {
    return true;
}

bool host::cancurrent() {
    return false;
}

bool host::candisplay() {
    return false;
}

bool host::canplay() {
    return false;
}

unsigned long host::videotracks() {
    return 2;
}

bool host::cansetrendertype() {
    return false;
}

bool host::isstudio() {
    return false;
}

vekutil::text host::gethostid() {
    return "none";
}

bool host::progress(float /*amount*/) {
    return false;
}

bool host::checkabort() {
    return false;
}

bool host::getpreview(unsigned long /*first*/, unsigned long /*second*/,
                      vekutil::image* /*image*/) {
    return false;
}

bool host::endframe(unsigned long /*track*/, vekutil::image* /*image*/) {
    return false;
}

unsigned long host::getcurrent() {
    return 0;
}

bool host::setcurrent(unsigned long /*position*/) {
    return false;
}

bool host::display(vekutil::image* /*image*/) {
    return false;
}

bool host::startplay(bool /*flag*/) {
    return false;
}

bool host::stopplay() {
    return false;
}

bool host::initplay() {
    return false;
}

void host::freeplay() {}

bool host::setplay(vek::render* /*r*/) {
    return false;
}

pluginorg* host::getpluginorg() {
    return m->plugins;
}

effectorg* host::geteffectorg() {
    return m->effects;
}

render* host::getrender() {
    return m->render;
}

vekutil::registry* host::getregistry() {
    return &m->key;
}

} // namespace vek
