// The dialog's sliders (trackbars holding a float value, with a display field) and scroll bars
// (paging through a range): their state with the control, the position arithmetic, and the
// subclass that reports their focus to the dialog.
#include "vek/gui/dialog.h"

#include <cstdint>
#include <new>

#include "vek/windowsystem/winapi.h"
#include "vek/windowsystem/windows.h"

namespace vekgui {

namespace platform = vek::platform;

namespace {

// Both kinds of control share one record type and one window procedure, so this tag is what lets
// `stateof` refuse a scroll bar's id given to a slider function, and the reverse.
constexpr std::uint8_t sliderkind = 0;
constexpr std::uint8_t scrollkind = 1;

// Kept in the control's user-data slot while the focus-reporting procedure is the control's
// window procedure. Range, page and position belong to scroll bars, the rest before `oldproc`
// to sliders.
struct staterecord {
    std::uint8_t kind = sliderkind;
    std::uint32_t range = 0;
    std::uint32_t page = 0;
    std::uint32_t position = 0;
    std::uint32_t displayid = 0;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float step = 0.0f;
    bool vertical = false;
    // Highest trackbar position, as the trackbar's own range starts at 0. A range of 0 to 1 with
    // step 0.25 gives 4.
    std::uint32_t positions = 0;
    std::uint32_t decimals = 0;
    // Handles the control's messages after `focusproc` has looked at them, and is put back by
    // `dropstate`.
    platform::windowproc oldproc = nullptr;
    // The exact value last accepted by `slider_set`. The trackbar holds only whole positions, so
    // the value can't be recovered from it.
    float value = 0.0f;
};

vek::platform::longptr focusproc(unsigned long window, unsigned int message,
                                 vek::platform::ulongptr wparam, vek::platform::longptr lparam);

// The installed window procedure is itself the mark of ownership: the user-data slot is read as a
// record only while `focusproc` is in place, since otherwise it may hold anything.
bool hasstate(unsigned long control) {
    return control != 0 && platform::getwindowlong(control, platform::GWLP_WNDPROC) ==
                               reinterpret_cast<vek::platform::longptr>(focusproc);
}

// Returns null for a zero handle, a control without state or one of the other kind, so callers
// need no check of their own on the handle.
staterecord* stateof(unsigned long control, std::uint8_t kind) {
    if (!hasstate(control)) {
        return nullptr;
    }
    auto* record =
        reinterpret_cast<staterecord*>(platform::getwindowlong(control, platform::GWLP_USERDATA));
    return record != nullptr && record->kind == kind ? record : nullptr;
}

// Gives the control back the procedure it had before the toolkit's and frees its state.
void dropstate(unsigned long control) {
    if (!hasstate(control)) {
        return;
    }
    // Setting the slot returns its previous content, so the pointer is taken and cleared in one
    // call and the slot never refers to a deleted record.
    auto* record = reinterpret_cast<staterecord*>(
        platform::setwindowlong(control, platform::GWLP_USERDATA, 0));
    if (record != nullptr) {
        // Must come before the delete, as the procedure to restore is read from the record.
        platform::setwindowlong(control, platform::GWLP_WNDPROC,
                                reinterpret_cast<vek::platform::longptr>(record->oldproc));
    }
    delete record;
}

// Takes ownership of the record, whose `oldproc` must already be filled in. The slot is written
// before the procedure because `focusproc` looks for the record on each message it receives.
void keepstate(unsigned long control, staterecord* record) {
    platform::setwindowlong(control, platform::GWLP_USERDATA,
                            reinterpret_cast<vek::platform::longptr>(record));
    platform::setwindowlong(control, platform::GWLP_WNDPROC,
                            reinterpret_cast<vek::platform::longptr>(focusproc));
}

// Sends the parent the same kind of WM_NOTIFY that common controls send for focus changes. The
// header can live on the stack because the send returns only after the parent has handled it.
void reportfocus(unsigned long control, int code) {
    unsigned long parent = platform::getancestor(control, platform::GA_PARENT);
    platform::notifyheader header;
    header.from = control;
    header.id = platform::getdlgctrlid(control);
    header.code = code;
    platform::sendmessage(parent, platform::WM_NOTIFY, header.id,
                          reinterpret_cast<vek::platform::longptr>(&header));
}

vek::platform::longptr focusproc(unsigned long window, unsigned int message,
                                 vek::platform::ulongptr wparam, vek::platform::longptr lparam) {
    auto const* record = reinterpret_cast<staterecord const*>(
        platform::getwindowlong(window, platform::GWLP_USERDATA));
    if (record == nullptr) {
        return platform::defwindowproc(window, message, wparam, lparam);
    }
    // Copied out first because the record may be gone by the final call: WM_DESTROY frees it
    // below, and a focus report runs the parent's code, which may set the control up again.
    platform::windowproc const oldproc = record->oldproc;
    if (message == platform::WM_SETFOCUS) {
        reportfocus(window, platform::NM_SETFOCUS);
    } else if (message == platform::WM_KILLFOCUS) {
        reportfocus(window, platform::NM_KILLFOCUS);
    } else if (message == platform::WM_DESTROY) {
        // Frees the state with the window. This message still reaches the old procedure below, and
        // later ones go to it directly.
        dropstate(window);
    }
    return platform::callwindowproc(oldproc, window, message, wparam, lparam);
}

// The number of whole steps from minimum to maximum, rounded to the nearest; 0 for a range
// that gives no count.
std::uint32_t positioncount(float minimum, float maximum, float step) {
    // Adding 0.5 before the truncating cast rounds to nearest: 0 to 1 by 0.25 gives 4.5, hence 4.
    float const count = (maximum - minimum) / step + 0.5f;
    // Written as a negation so that NaN, as from 0 / 0 when the range and step are both zero, also
    // ends up here.
    if (!(count >= 0.0f)) {
        return 0;
    }
    // A zero step over a positive range gives infinity, which is capped here because casting a
    // float too large for the integer is undefined.
    return count >= 4294967296.0f ? UINT32_MAX : static_cast<std::uint32_t>(count);
}

// The trackbar position of a value, truncated toward zero. The quotient is taken at double
// precision from the single-precision values, so that 0.5 / 0.1 stays just below 5 (position
// 4) instead of being rounded up to 5 first.
long trackposition(staterecord const& record, float value) {
    double const offset =
        (static_cast<double>(value) - static_cast<double>(record.minimum)) / record.step;
    // A vertical trackbar has position 0 at the top, so the count is mirrored to put the maximum
    // there. With 4 positions from 0 by 0.25, the value 0.25 is offset 1 and position 3.
    double const position = record.vertical ? record.positions - offset : offset;
    // NaN fails both comparisons and so yields 0 as well, keeping the cast below within a 32-bit
    // long.
    if (!(position > -2147483648.0 && position < 2147483648.0)) {
        return 0;
    }
    return static_cast<long>(position);
}

// The value a slider request leads to, from the value it has.
float requestedvalue(staterecord const& record, unsigned long request, std::uint32_t current,
                     std::uint32_t position) {
    float const value = record.value;
    bool const vertical = record.vertical;
    // The inverse of `trackposition`, with the same mirroring: on a vertical slider with 4
    // positions from 0 by 0.25, position 3 is one step from the minimum, 0.25.
    auto at = [&](std::uint32_t steps) {
        std::uint32_t const fromminimum = vertical ? record.positions - steps : steps;
        return record.minimum + record.step * static_cast<float>(fromminimum);
    };
    // Only the starting value is tested, so a step may pass the limit: from 0.9 by 0.25 with
    // maximum 1 the result is 1.15, which `slider_set` ignores, leaving 0.9.
    auto up = [&] { return value < record.maximum ? value + record.step : value; };
    auto down = [&] { return value > record.minimum ? value - record.step : value; };
    switch (request) {
    case platform::TB_LINEUP:
        // "Up" means toward the top or left end, which is the maximum on a vertical slider but the
        // minimum on a horizontal one.
        return vertical ? up() : down();
    case platform::TB_LINEDOWN:
        return vertical ? down() : up();
    case platform::TB_PAGEUP:
    case platform::TB_PAGEDOWN:
        // The trackbar has already moved its thumb by a page when it reports this, so its own
        // position is converted rather than a page added here.
        return at(current);
    case platform::TB_THUMBPOSITION:
    case platform::TB_THUMBTRACK:
        return at(position);
    case platform::TB_TOP:
        return vertical ? record.maximum : record.minimum;
    case platform::TB_BOTTOM:
        return vertical ? record.minimum : record.maximum;
    default:
        return value;
    }
}

// The first visible position a scroll request leads to.
std::uint32_t scrolledposition(staterecord const& record, unsigned long request,
                               std::uint32_t position) {
    std::uint32_t const now = record.position;
    std::uint32_t const page = record.page;
    // The position at which the final page just fits: range 100 with page 10 gives 90. The
    // subtraction is unsigned, so the caller must ensure that the page does not exceed the range.
    std::uint32_t const last = record.range - record.page;
    switch (request) {
    case platform::SB_LINEUP:
        return now > 0 ? now - 1 : now;
    case platform::SB_LINEDOWN:
        return now < last ? now + 1 : now;
    case platform::SB_PAGEUP:
        // Compared before subtracting, since the unsigned difference would wrap below zero.
        return now > page ? now - page : 0;
    case platform::SB_PAGEDOWN:
        // With range 100 and page 10, paging down from 85 stops at 90 instead of reaching 95.
        return now + page < last ? now + page : last;
    case platform::SB_THUMBPOSITION:
    case platform::SB_THUMBTRACK:
        return position;
    case platform::SB_TOP:
        return 0;
    case platform::SB_BOTTOM:
        return last;
    default:
        return now;
    }
}

void setscrollbar(unsigned long bar, unsigned int mask, std::uint32_t range, std::uint32_t page,
                  std::uint32_t position, bool redraw) {
    platform::scrollinfo info;
    info.mask = mask;
    info.min = 0;
    // The control's maximum is inclusive, so a range of 100 runs from 0 to 99.
    info.max = static_cast<int>(range - 1);
    info.page = page;
    info.pos = static_cast<int>(position);
    platform::sendmessage(bar, platform::SBM_SETSCROLLINFO, redraw ? 1 : 0,
                          reinterpret_cast<vek::platform::longptr>(&info));
}

} // namespace

void dialog::slider_init(unsigned long id, float minimum, float maximum, float step,
                         unsigned long ticks, unsigned long displayid) {
    unsigned long slider = ctrl_gethandle(id);
    if (slider == 0) {
        return;
    }
    // Any earlier state must go before the current procedure is read below; otherwise `oldproc`
    // would be `focusproc` itself, which would then call itself without end.
    dropstate(slider);
    auto* record = new (std::nothrow) staterecord;
    if (record == nullptr) {
        return;
    }
    record->kind = sliderkind;
    record->displayid = static_cast<std::uint32_t>(displayid);
    record->minimum = minimum;
    record->maximum = maximum;
    record->step = step;
    record->oldproc = reinterpret_cast<platform::windowproc>(
        platform::getwindowlong(slider, platform::GWLP_WNDPROC));
    record->vertical =
        (static_cast<unsigned long>(platform::getwindowlong(slider, platform::GWL_STYLE)) &
         platform::TBS_VERT) != 0;
    record->positions = positioncount(minimum, maximum, step);
    record->value = minimum;
    record->decimals = static_cast<std::uint32_t>(vekutil::text::getprecision(step));
    platform::sendmessage(slider, platform::TBM_SETRANGE, 0,
                          static_cast<long>(platform::makelong(0, record->positions)));
    if (ticks != 0) {
        // Position count between tick marks: 100 positions with 10 ticks gives a mark every 10.
        // The page size is set to match, so a page move covers one tick interval.
        unsigned long const frequency = record->positions / ticks;
        platform::sendmessage(slider, platform::TBM_SETTICFREQ, frequency, 0);
        platform::sendmessage(slider, platform::TBM_SETPAGESIZE, 0, static_cast<long>(frequency));
    }
    keepstate(slider, record);
    // Has to follow `keepstate`, because `slider_set` finds the record through the control. It
    // places the thumb, which on a vertical slider starts at the bottom, and fills the display
    // field.
    slider_set(id, minimum);
}

void dialog::slider_set(unsigned long id, float value) {
    unsigned long slider = ctrl_gethandle(id);
    staterecord* record = stateof(slider, sliderkind);
    // Values outside the range are ignored, not clamped, and the negated test turns away NaN too.
    if (record == nullptr || !(value >= record->minimum && value <= record->maximum)) {
        return;
    }
    record->value = value;
    platform::sendmessage(slider, platform::TBM_SETPOS, 1, trackposition(*record, value));
    // A display id of 0 means the slider has no display field.
    if (record->displayid != 0) {
        vekutil::text shown;
        shown.set(value, 0, record->decimals, false);
        ctrl_settext(record->displayid, shown);
    }
}

// Turns a scroll notification into a new value and applies it through `slider_set`, which checks
// the range and refreshes thumb and display. `position` matters only for the thumb requests.
void dialog::slider_update(unsigned long id, unsigned long request, unsigned long position) {
    unsigned long slider = ctrl_gethandle(id);
    staterecord const* record = stateof(slider, sliderkind);
    if (record == nullptr) {
        return;
    }
    auto const current =
        static_cast<std::uint32_t>(platform::sendmessage(slider, platform::TBM_GETPOS, 0, 0));
    slider_set(id, requestedvalue(*record, request, current, static_cast<std::uint32_t>(position)));
}

float dialog::slider_get(unsigned long id) {
    staterecord const* record = stateof(ctrl_gethandle(id), sliderkind);
    return record != nullptr ? record->value : 0.0f;
}

void dialog::scroll_init(unsigned long id, unsigned long range, unsigned long page) {
    unsigned long bar = ctrl_gethandle(id);
    if (bar == 0) {
        return;
    }
    dropstate(bar);
    auto* record = new (std::nothrow) staterecord;
    if (record == nullptr) {
        return;
    }
    record->kind = scrollkind;
    record->range = static_cast<std::uint32_t>(range);
    record->page = static_cast<std::uint32_t>(page);
    record->position = 0;
    record->oldproc = reinterpret_cast<platform::windowproc>(
        platform::getwindowlong(bar, platform::GWLP_WNDPROC));
    // SIF_DISABLENOSCROLL makes the bar appear disabled, not vanish, when the page covers the
    // whole range.
    setscrollbar(bar,
                 platform::SIF_RANGE | platform::SIF_PAGE | platform::SIF_POS |
                     platform::SIF_DISABLENOSCROLL,
                 record->range, record->page, 0, false);
    keepstate(bar, record);
}

void dialog::scroll_change(unsigned long id, unsigned long range, unsigned long page) {
    unsigned long bar = ctrl_gethandle(id);
    staterecord* record = stateof(bar, scrollkind);
    if (record == nullptr) {
        return;
    }
    record->range = static_cast<std::uint32_t>(range);
    record->page = static_cast<std::uint32_t>(page);
    // The mask leaves out SIF_POS, so the 0 passed as position is not applied.
    setscrollbar(bar, platform::SIF_RANGE | platform::SIF_PAGE, record->range, record->page, 0,
                 true);
}

void dialog::scroll_set(unsigned long id, unsigned long position) {
    unsigned long bar = ctrl_gethandle(id);
    staterecord* record = stateof(bar, scrollkind);
    if (record == nullptr) {
        return;
    }
    record->position = static_cast<std::uint32_t>(position);
    platform::sendmessage(bar, platform::SBM_SETPOS, record->position, 1);
}

// Answers from the record without asking the control; 0 also stands for a control without scroll
// state.
unsigned long dialog::scroll_get(unsigned long id) {
    staterecord const* record = stateof(ctrl_gethandle(id), scrollkind);
    return record != nullptr ? record->position : 0;
}

void dialog::scroll_update(unsigned long id, unsigned long request, unsigned long position) {
    unsigned long bar = ctrl_gethandle(id);
    staterecord* record = stateof(bar, scrollkind);
    // Keeps `range - page` in `scrolledposition` from wrapping. Equal values pass, and the last
    // position is then 0.
    if (record == nullptr || record->range < record->page) {
        return;
    }
    record->position = scrolledposition(*record, request, static_cast<std::uint32_t>(position));
    // A scroll bar does not move its own thumb in answer to a request, so the new position has to
    // be sent back to it.
    platform::sendmessage(bar, platform::SBM_SETPOS, record->position, 1);
}

} // namespace vekgui
