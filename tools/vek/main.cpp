// The vek command: shows what the library can do so far.
#include "vek/vek.h"

#include <cstdio>

int main() {
    vekutil::chunk block;
    block.id = vekutil::chunkid("ENV1");
    std::printf("vek: chunk id 0x%08x\n", unsigned(block.id));
    return 0;
}
