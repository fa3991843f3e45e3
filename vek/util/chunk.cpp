// One tagged block of bytes.
#include "vek/util/chunk.h"

#include <cstring>
#include <new>

namespace vekutil {

chunk::chunk(chunk const& other) : id(other.id), size(other.size) {
    allocate();
    if (data != nullptr && size != 0) {
        std::memcpy(data, other.data, size);
    }
}

chunk& chunk::operator=(chunk const& other) {
    // allocate would free the very block about to be copied, so self-assignment has to leave
    // before it.
    if (this == &other) {
        return *this;
    }
    id = other.id;
    size = other.size;
    allocate();
    if (data != nullptr && size != 0 && other.data != nullptr) {
        std::memcpy(data, other.data, size);
    }
    return *this;
}

chunk::~chunk() {
    delete[] data;
    data = nullptr;
    id = 0;
    size = 0;
}

void chunk::allocate() {
    delete[] data;
    // One byte is requested even for size 0, so null data after this call means only that memory
    // ran out.
    data = new (std::nothrow) unsigned char[size == 0 ? 1 : size];
}

} // namespace vekutil
