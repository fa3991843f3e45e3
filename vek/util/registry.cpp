// One open key of the configuration store: the store files are read and changed through the
// platform layer, their text through the store's file format.
#include "vek/util/registry.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "vek/platform/configstore.h"
#include "vek/util/registryfile.h"

namespace vekutil {

namespace {

using vek::platform::configchange;
using vek::platform::configread;
using vek::platform::configroot;
using vek::platform::registryfile;
using vek::platform::registryvalue;

// An open key: the store file of its root and its path below the root.
struct openkey {
    std::string file;
    std::string rootname;
    registryfile::keypath key;
};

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

char const* rootname(configroot root) {
    switch (root) {
    case configroot::user:
        return "HKEY_CURRENT_USER";
    case configroot::classes:
        return "HKEY_CLASSES_ROOT";
    default:
        return "HKEY_LOCAL_MACHINE";
    }
}

std::optional<openkey> locate(unsigned short selector, text const& keypath) {
    configroot const root = rootof(selector);
    std::optional<registryfile::keypath> key = registryfile::splitkeypath(keypath.cstring());
    std::string file = vek::platform::configfilepath(root);
    if (!key || file.empty()) {
        return std::nullopt;
    }
    return openkey{std::move(file), rootname(root), std::move(*key)};
}

// The store of the key's root as it is now; a missing file is an empty store.
std::optional<registryfile> load(openkey const& key) {
    registryfile store(key.rootname);
    std::string bytes;
    switch (vek::platform::readconfigfile(key.file, bytes)) {
    case configread::missing:
        return store;
    case configread::found:
        if (store.parse(bytes)) {
            return store;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Applies change to the store of the key's root under the store's lock.
template <typename change> bool update(openkey const& key, change&& apply) {
    return vek::platform::updateconfigfile(
        key.file, [&](std::string const* current, std::string& replacement) {
            registryfile store(key.rootname);
            if (current && !store.parse(*current)) {
                return configchange::refuse;
            }
            if (!apply(store)) {
                return configchange::refuse;
            }
            replacement = store.format();
            return configchange::replace;
        });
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

struct registry::record {
    unsigned short root = 0;
    text keypath;
    std::optional<openkey> key;

    bool setvalue(text const& name, std::uint32_t type, std::string data) const {
        if (!key) {
            return false;
        }
        registryvalue const value{name.cstring(), type, std::move(data)};
        return update(*key, [&](registryfile& store) { return store.setvalue(key->key, value); });
    }

    // A copy of the value as stored now, or nothing when it cannot be read.
    std::optional<std::string> getvalue(text const& name) const {
        if (!key) {
            return std::nullopt;
        }
        std::optional<registryfile> const store = load(*key);
        if (!store || !store->haskey(key->key)) {
            return std::nullopt;
        }
        registryvalue const* value = store->findvalue(key->key, name.cstring());
        if (!value) {
            return std::nullopt;
        }
        return value->data;
    }

    void opened(unsigned short selector, text const& path, openkey&& handle) {
        root = selector;
        keypath = path;
        key = std::move(handle);
    }
};

registry::registry() : m(new record) {}

registry::~registry() {
    delete m;
}

bool registry::open(unsigned short root, text const& keypath) {
    close();
    std::optional<openkey> handle = locate(root, keypath);
    if (!handle) {
        return false;
    }
    std::optional<registryfile> const store = load(*handle);
    if (!store || !store->haskey(handle->key)) {
        return false;
    }
    m->opened(root, keypath, std::move(*handle));
    return true;
}

bool registry::open(unsigned short root, text const& a, text const& b, text const& c,
                    text const& d) {
    return open(root, joined(a, b, c, d));
}

bool registry::create(unsigned short root, text const& keypath) {
    close();
    std::optional<openkey> handle = locate(root, keypath);
    if (!handle) {
        return false;
    }
    std::optional<registryfile> const store = load(*handle);
    if (!store) {
        return false;
    }
    // An existing key is opened without touching the file.
    bool const made = store->haskey(handle->key) || update(*handle, [&](registryfile& changed) {
                          changed.createkey(handle->key);
                          return true;
                      });
    if (!made) {
        return false;
    }
    m->opened(root, keypath, std::move(*handle));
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
    return m->setvalue(name, registryfile::stringtype,
                       std::string(value.cstring(), value.length() + 1));
}

bool registry::setnumber(text const& name, long value) {
    std::string data(4, '\0');
    for (int i = 0; i < 4; ++i) {
        data[std::size_t(i)] = char(std::uint32_t(value) >> (8 * i));
    }
    return m->setvalue(name, registryfile::numbertype, std::move(data));
}

bool registry::setbinary(text const& name, void const* data, unsigned long size) {
    if (!data && size != 0) {
        return false;
    }
    std::string bytes;
    if (size != 0) {
        bytes.assign(static_cast<char const*>(data), size);
    }
    return m->setvalue(name, registryfile::binarytype, std::move(bytes));
}

unsigned long registry::getstringsize(text const& name) {
    unsigned long const size = getbinarysize(name);
    // An empty value has no terminator to discount.
    return size == 0 ? 0 : size - 1;
}

bool registry::getstring(text const& name, text& out) {
    unsigned long const n = getstringsize(name);
    out.set(' ', n);
    std::optional<std::string> const data = m->getvalue(name);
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
    std::uint32_t number = std::uint32_t(out);
    for (std::size_t i = 0; i < data->size(); ++i) {
        number &= ~(std::uint32_t(0xff) << (8 * i));
        number |= std::uint32_t(static_cast<unsigned char>((*data)[i])) << (8 * i);
    }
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
    if (!data->empty()) {
        std::memcpy(buffer, data->data(), data->size());
    }
    return true;
}

} // namespace vekutil
