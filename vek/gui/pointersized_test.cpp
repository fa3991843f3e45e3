// The toolkit's parameters that carry addresses keep `long` and `unsigned long` where those
// hold a pointer (Linux and 32-bit Windows) and are the 64-bit integers on 64-bit Windows, where
// `long` stays 32 bits. Checked when the tests compile, for every target.
#include <type_traits>

#include "vek/gui/desktop.h"
#include "vek/gui/dialog.h"
#include "vek/gui/draw.h"
#include "vek/gui/eventhandler.h"

namespace {

#if defined(_WIN64)
using param = long long;
using uparam = unsigned long long;
#else
using param = long;
using uparam = unsigned long;
#endif

using vekgui::dialog;
using vekgui::draw;
using vekgui::eventhandler;

static_assert(std::is_same_v<decltype(&eventhandler::doevent),
                             bool (eventhandler::*)(dialog*, unsigned long, unsigned long, param)>);
static_assert(std::is_same_v<decltype(&dialog::sendevent),
                             bool (dialog::*)(unsigned long, unsigned long, param)>);
static_assert(std::is_same_v<decltype(&dialog::sendeventto),
                             bool (dialog::*)(unsigned long, unsigned long, unsigned long, param)>);
static_assert(std::is_same_v<decltype(&dialog::sendtochildren),
                             void (dialog::*)(unsigned long, unsigned long, param)>);
static_assert(std::is_same_v<decltype(&dialog::broadcastevent),
                             void (dialog::*)(unsigned long, unsigned long, param)>);
static_assert(std::is_same_v<decltype(&dialog::custom_sendevent),
                             bool (dialog::*)(unsigned long, unsigned long, param)>);
static_assert(
    std::is_same_v<decltype(&dialog::custom_setlong), bool (dialog::*)(unsigned long, param)>);
static_assert(std::is_same_v<decltype(&dialog::custom_getlong), param (dialog::*)(unsigned long)>);

static_assert(std::is_same_v<decltype(&draw::createsave), uparam (draw::*)()>);
static_assert(std::is_same_v<decltype(&draw::saveimage), void (draw::*)(uparam)>);
static_assert(std::is_same_v<decltype(&draw::restoreimage), void (draw::*)(uparam)>);
static_assert(std::is_same_v<decltype(&draw::freesave), void (draw::*)(uparam)>);
static_assert(std::is_same_v<decltype(&draw::gethandle), uparam (draw::*)() const>);

static_assert(std::is_same_v<decltype(&vekgui::moduleof), uparam (*)(void const*)>);

} // namespace
