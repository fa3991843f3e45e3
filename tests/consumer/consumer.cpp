// Uses the installed library the way a host or plug-in does; exits 0 when the results hold.
#include "vek/vek.h"

#include <cstdio>

int main() {
    vekutil::chunk block;
    block.size = 4;
    block.allocate();
    if (block.data == nullptr) {
        return 1;
    }
    vekutil::text name("consumer");
    name += 42L;
    if (name != "consumer42") {
        return 1;
    }
    std::puts("ok");
    return 0;
}
