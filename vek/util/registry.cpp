// One open key of the configuration store, its keys and values kept by the platform layer.
#include "vek/util/registry.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "vek/platform/configkeys.h"

namespace vekutil {

namespace {

using vek::platform::configkeypath;
using vek::platform::configroot;

// These match the Windows type numbers REG_SZ, REG_BINARY and REG_DWORD; the platform layer
// receives them with the raw bytes.
constexpr std::uint32_t stringtype = 1;
constexpr std::uint32_t binarytype = 3;
constexpr std::uint32_t numbertype = 4;

configroot rootof(unsigned short selector) {
    switch (selector) {
    case 2:
        return configroot::user;
    case 3:
        return configroot::classes;
    default:
        return configroot::machine;
    }
}

text joined(text const& a, text const& b, text const& c, text const& d) {
    text path(a);
    for (text const* part : {&b, &c, &d}) {
        path.add("\\");
        path.add(*part);
    }
    return path;
}

} // namespace

// An open key: its root and its path below the root.
struct registry::record {
    configroot root = configroot::machine;
    // Empty while no key is open. root has a meaning only while this holds a path, so the two are
    // set together.
    std::optional<configkeypath> key;

    bool setvalue(text const& name, std::uint32_t type, std::string const& data) const {
        return key && vek::platform::writeconfigvalue(root, *key, name.cstring(), type, data);
    }

    // A copy of the value as stored now, or nothing when it cannot be read.
    std::optional<std::string> getvalue(text const& name) const {
        if (!key) {
            return std::nullopt;
        }
        return vek::platform::readconfigvalue(root, *key, name.cstring());
    }
};

// m stays non-null for the object's whole life; the methods test record::key instead of the
// pointer.
registry::registry() : m(new record) {}

registry::~registry() {
    delete m;
}

bool registry::open(unsigned short root, text const& keypath) {
    close();
    std::optional<configkeypath> key = vek::platform::splitconfigkeypath(keypath.cstring());
    if (!key || !vek::platform::configkeyexists(rootof(root), *key)) {
        return false;
    }
    // Reached only once the key is known to exist, so a failed open leaves the record as close()
    // made it, without a key.
    m->root = rootof(root);
    m->key = std::move(key);
    return true;
}

bool registry::open(unsigned short root, text const& a, text const& b, text const& c,
                    text const& d) {
    return open(root, joined(a, b, c, d));
}

bool registry::create(unsigned short root, text const& keypath) {
    close();
    std::optional<configkeypath> key = vek::platform::splitconfigkeypath(keypath.cstring());
    if (!key || !vek::platform::createconfigkey(rootof(root), *key)) {
        return false;
    }
    m->root = rootof(root);
    m->key = std::move(key);
    return true;
}

bool registry::create(unsigned short root, text const& a, text const& b, text const& c,
                      text const& d) {
    return create(root, joined(a, b, c, d));
}

void registry::close() {
    m->key.reset();
}

bool registry::setstring(text const& name, text const& value) {
    return m->setvalue(name, stringtype, std::string(value.cstring(), value.length() + 1));
}

bool registry::setnumber(text const& name, long value) {
    std::string data(4, '\0');
    for (int i = 0; i < 4; ++i) {
        // Low byte first whatever the machine's byte order: 10 becomes 0a 00 00 00, and -2 becomes
        // fe ff ff ff.
        data[std::size_t(i)] = char(std::uint32_t(value) >> (8 * i));
    }
    return m->setvalue(name, numbertype, data);
}

bool registry::setbinary(text const& name, void const* data, unsigned long size) {
    // A null pointer is accepted with size 0, which stores an empty value.
    if (!data && size != 0) {
        return false;
    }
    std::string bytes;
    if (size != 0) {
        bytes.assign(static_cast<char const*>(data), size);
    }
    return m->setvalue(name, binarytype, bytes);
}

unsigned long registry::getstringsize(text const& name) {
    unsigned long const size = getbinarysize(name);
    // An empty value has no terminator to discount.
    return size == 0 ? 0 : size - 1;
}

bool registry::getstring(text const& name, text& out) {
    unsigned long const n = getstringsize(name);
    // Gives out its n characters before the buffer is written. A missing value has n = 0, so out
    // ends empty.
    out.set(' ', n);
    std::optional<std::string> const data = m->getvalue(name);
    // The size came from an earlier read, and another process may have stored a longer value
    // since; copying that would run past the buffer.
    if (!data || data->size() > n + 1) {
        return false;
    }
    char* buffer = out.getbuffer();
    std::memcpy(buffer, data->data(), data->size());
    // A value without its own terminator (a binary one, say) must not leave the text open.
    buffer[n] = '\0';
    return true;
}

bool registry::getnumber(text const& name, long& out) {
    std::optional<std::string> const data = m->getvalue(name);
    if (!data || data->size() > 4) {
        return false;
    }
    // Starts from the caller's number, so bytes the value lacks stay: 0x12340000 with stored bytes
    // 78 56 gives 0x12345678.
    std::uint32_t number = std::uint32_t(out);
    for (std::size_t i = 0; i < data->size(); ++i) {
        number &= ~(std::uint32_t(0xff) << (8 * i));
        // Through unsigned char, because a plain char of 0x80 or more may be negative and would
        // set the higher bits too.
        number |= std::uint32_t(static_cast<unsigned char>((*data)[i])) << (8 * i);
    }
    // Through 32 signed bits, so 0xfffffffe reads as -2 also where long has 64 bits.
    out = long(std::int32_t(number));
    return true;
}

unsigned long registry::getbinarysize(text const& name) {
    std::optional<std::string> const data = m->getvalue(name);
    return data ? data->size() : 0;
}

bool registry::getbinary(text const& name, void* buffer) {
    std::optional<std::string> const data = m->getvalue(name);
    if (!data) {
        return false;
    }
    // For an empty value buffer is not touched and may be null.
    if (!data->empty()) {
        std::memcpy(buffer, data->data(), data->size());
    }
    return true;
}

} // namespace vekutil
