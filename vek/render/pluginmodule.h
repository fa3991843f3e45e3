// The entry points of a plug-in module, defined from three functions of the module's own.
#pragma once

#include "vek/render/plugin.h"
#include "vek/util/text.h"

// VEK_PLUGIN_MODULE(count, info, create) defines and exports "plug_getcount", "plug_getinfo"
// and "plug_create" over three functions of the module (names of functions or of function
// objects, without commas):
//
//   unsigned long count();
//   // Fills out for the plug-in of that number; false when there is none.
//   bool info(unsigned long index, vek::plugininfo& out);
//   // A new plug-in element of that number; null when there is none.
//   vek::plugin* create(unsigned long index, unsigned short name, float start, float end,
//                       unsigned short modify, unsigned short parent);
//
// An exception stops at the entry point: plug_getcount then gives 0, plug_getinfo false and
// plug_create null. plug_getinfo fills its outputs only when info succeeds.
#define VEK_PLUGIN_MODULE(countfunction, infofunction, createfunction)                             \
    VEK_PLUGIN_ENTRY unsigned long plug_getcount() {                                               \
        return ::vek::moduleentry::getcount(countfunction);                                        \
    }                                                                                              \
    VEK_PLUGIN_ENTRY bool plug_getinfo(                                                            \
        unsigned long index, ::vekutil::text* name, ::vekutil::text* desc, unsigned short* type,   \
        unsigned long* mask, ::vekutil::text* filetypes, ::vekutil::text* plugtext) {              \
        return ::vek::moduleentry::getinfo(infofunction, index, name, desc, type, mask, filetypes, \
                                           plugtext);                                              \
    }                                                                                              \
    VEK_PLUGIN_ENTRY ::vek::plugin* plug_create(unsigned long index, unsigned short name,          \
                                                float start, float end, unsigned short modify,     \
                                                unsigned short parent) {                           \
        return ::vek::moduleentry::makeplugin(createfunction, index, name, start, end, modify,     \
                                              parent);                                             \
    }                                                                                              \
    static_assert(true, "VEK_PLUGIN_MODULE ends with a semicolon")

namespace vek::moduleentry {

template <class Count> unsigned long getcount(Count&& count) noexcept {
    try {
        return count();
    } catch (...) {
        return 0;
    }
}

template <class Info>
bool getinfo(Info&& info, unsigned long index, vekutil::text* name, vekutil::text* desc,
             unsigned short* type, unsigned long* mask, vekutil::text* filetypes,
             vekutil::text* plugtext) noexcept {
    if (name == nullptr || desc == nullptr || type == nullptr || mask == nullptr ||
        filetypes == nullptr || plugtext == nullptr) {
        return false;
    }
    try {
        plugininfo found;
        if (!info(index, found)) {
            return false;
        }
        *name = found.name;
        *desc = found.desc;
        *type = found.type;
        *mask = found.mask;
        *filetypes = found.filetypes;
        *plugtext = found.plugtext;
        return true;
    } catch (...) {
        return false;
    }
}

template <class Create>
plugin* makeplugin(Create&& create, unsigned long index, unsigned short name, float start,
                   float end, unsigned short modify, unsigned short parent) noexcept {
    try {
        return create(index, name, start, end, modify, parent);
    } catch (...) {
        return nullptr;
    }
}

} // namespace vek::moduleentry
