// The vek command: shows what the library can do so far.
#include "vek/vek.h"

#include <cstdio>

int main() {
    vekutil::chunk block;
    block.id = vekutil::chunkid("ENV1");
    vekutil::text line("vek: chunk id ");
    line += (unsigned long)block.id;
    std::printf("%s\n", line.cstring());
    return 0;
}
