// The engine's settings in the configuration key.
#include "plugins/softengine/settings.h"

#include <algorithm>

#include "plugins/softengine/threadpool.h"
#include "vek/util/registry.h"

namespace softengine {

namespace {

// The value is read into a local first, so target keeps its default when getnumber fails.
void readnumber(vekutil::registry& key, char const* name, long& target) {
    long value = 0;
    if (key.getnumber(name, value)) {
        target = value;
    }
}

} // namespace

settings clamped(settings s) {
    s.quality = std::clamp(s.quality, 0l, largestquality);
    s.antialias = std::clamp(s.antialias, 0l, largestantialias);
    s.threads = std::clamp(s.threads, 0l, maxthreads);
    // Only the three colour bytes are kept, so 0xFF0000FF becomes 0x0000FF.
    s.back &= 0xFFFFFF;
    return s;
}

settings readsettings(vekutil::registry* key) {
    settings s;
    if (key == nullptr) {
        return s;
    }
    long ownback = 0;
    readnumber(*key, qualityvalue, s.quality);
    readnumber(*key, antialiasvalue, s.antialias);
    readnumber(*key, threadsvalue, s.threads);
    readnumber(*key, ownbackvalue, ownback);
    readnumber(*key, backvalue, s.back);
    s.ownback = ownback != 0;
    return clamped(s);
}

bool writesettings(vekutil::registry* key, settings const& s) {
    if (key == nullptr) {
        return false;
    }
    // Each later setnumber stands before the &&, so one failed write does not keep the remaining
    // values from being written.
    bool ok = key->setnumber(qualityvalue, s.quality);
    ok = key->setnumber(antialiasvalue, s.antialias) && ok;
    ok = key->setnumber(threadsvalue, s.threads) && ok;
    ok = key->setnumber(ownbackvalue, s.ownback ? 1 : 0) && ok;
    ok = key->setnumber(backvalue, s.back) && ok;
    return ok;
}

// The effect's option counts from 0, so 0 gives 1 sample per side and 3 gives 4, while a larger
// option is held at 4. The engine's own choice is already a count. At best quality a choice of 1
// is raised to 2.
int samplesperside(settings const& s, unsigned short effectantialias) {
    if (s.quality == 0) {
        return 1;
    }
    int const chosen = s.antialias == 0 ? int(effectantialias) + 1 : int(s.antialias);
    int const least = s.quality >= 2 ? 2 : 1;
    return std::clamp(chosen, least, int(largestantialias));
}

// This holds for draft quality too, where samplesperside gives 1 and there is nothing to average.
bool coverageonly(settings const& s) {
    return s.quality < 2;
}

unsigned threadcount(settings const& s) {
    return s.threads > 0 ? unsigned(s.threads) : threadpool::configuredcount();
}

} // namespace softengine
