// The engine's settings panel.
#include "plugins/softengine/panel.h"

#include <memory>

#include "plugins/softengine/panelids.h"
#include "plugins/softengine/settings.h"
#include "vek/gui/colorbtn.h"
#include "vek/gui/dialog.h"

namespace softengine {

namespace {

// The position of a name is the stored value of the setting: fill selects by it and take stores
// the selected index. Reordering either list would change the meaning of values already in the
// key.
char const* const qualitynames[] = {"Draft", "Normal", "Best"};
char const* const antialiasnames[] = {"As the effect says", "None", "2 x 2", "3 x 3", "4 x 4"};

// Ties a colour slider and its value display to the bit position of that channel in the packed
// colour.
struct channel {
    unsigned long slider;
    unsigned long display;
    int shift;
};
// Red sits in the lowest byte: 0x204080 is red 128, green 64, blue 32.
constexpr channel backchannels[] = {{IDC_BACKRED, IDC_BACKREDVALUE, 0},
                                    {IDC_BACKGREEN, IDC_BACKGREENVALUE, 8},
                                    {IDC_BACKBLUE, IDC_BACKBLUEVALUE, 16}};

long sliderlong(vekgui::dialog& dlg, unsigned long id) {
    // Adding a half before the cut rounds to the nearest whole number, which holds because the
    // panel's sliders start at 0.
    return long(dlg.slider_get(id) + 0.5f);
}

vek::color colorof(long colorref) {
    // The packed colour has no alpha, so the result is made opaque.
    auto const part = [colorref](int shift) { return float((colorref >> shift) & 0xFF) / 255.0f; };
    return vek::color{part(0), part(8), part(16), 1.0f};
}

long colorrefof(vek::color const& c) {
    auto const part = [](float channel, int shift) {
        // Rounds rather than cuts, so a byte that went through colorof comes back unchanged. The
        // mask keeps a channel from spilling into its neighbours.
        return (long(channel * 255.0f + 0.5f) & 0xFF) << shift;
    };
    return part(c.red, 0) | part(c.green, 8) | part(c.blue, 16);
}

// Brings sliders and colour button to the same colour; the controls must have been set up first.
void showback(vekgui::dialog& dlg, long colorref) {
    for (channel const& c : backchannels) {
        dlg.slider_set(c.slider, float((colorref >> c.shift) & 0xFF));
    }
    vekgui::getcolorbtn()->setvalue(&dlg, IDC_BACKCOLOUR, colorof(colorref));
}

void enableback(vekgui::dialog& dlg, bool on) {
    for (channel const& c : backchannels) {
        dlg.ctrl_setenable(c.slider, on);
    }
    dlg.ctrl_setenable(IDC_BACKCOLOUR, on);
}

} // namespace

// Holds the open state: `host` is non-null exactly while a panel has been created successfully and
// not yet closed.
struct panel::record {
    // Made for each opening and deleted with each closing, while the host is still there: a
    // destroyed dialog still names its parent, so it must not outlive the host's dialog.
    std::unique_ptr<vekgui::dialog> child;
    vekgui::dialog* host = nullptr;
    // Borrowed, not owned. take writes through it on each change, so a key that is given must stay
    // valid while the panel is open.
    vekutil::registry* key = nullptr;
    settings values;
};

panel::panel() : p(std::make_unique<record>()) {}

panel::~panel() {
    // Passing the stored host makes the comparison in close succeed when a panel is open; with
    // none open it is null and close does nothing.
    close(p->host);
}

bool panel::open(vek::platform::ulongptr module, vekgui::dialog* host, unsigned long positionid,
                 vekutil::registry* key) {
    close(p->host);
    if (host == nullptr) {
        return false;
    }
    p->key = key;
    // Read before the dialog is created, because fill copies these values into the controls when
    // the init event arrives.
    p->values = readsettings(key);
    p->child = std::make_unique<vekgui::dialog>();
    if (!p->child->create(module, IDD_SOFTPANEL, host, positionid, this)) {
        p->child.reset();
        return false;
    }
    // Set only after success, so a failed creation leaves isopen false.
    p->host = host;
    return true;
}

bool panel::close(vekgui::dialog* host) {
    // A null or foreign host leaves an open panel alone.
    if (host == nullptr || host != p->host) {
        return false;
    }
    p->child.reset();
    p->host = nullptr;
    return true;
}

bool panel::isopen() const {
    return p->host != nullptr;
}

settings const& panel::current() const {
    return p->values;
}

bool panel::doevent(vekgui::dialog* dlg, unsigned long id, unsigned long event,
                    vek::platform::longptr param) {
    if (dlg == nullptr) {
        return false;
    }
    if (event == vekgui::event_init) {
        fill(*dlg);
        return true;
    }
    if (event == vekgui::event_change || event == vekgui::event_track) {
        // Tracking events are taken like finished changes, so the key follows a control while it
        // is still being moved. Both are still answered with false.
        take(*dlg, id, param);
    }
    return false;
}

void panel::fill(vekgui::dialog& dlg) {
    settings const& s = p->values;
    // Cleared before filling so that a second init event would not double the entries.
    dlg.popup_clear(IDC_QUALITY);
    for (char const* name : qualitynames) {
        dlg.popup_add(IDC_QUALITY, name);
    }
    dlg.popup_set(IDC_QUALITY, static_cast<unsigned long>(s.quality));
    dlg.popup_clear(IDC_ANTIALIAS);
    for (char const* name : antialiasnames) {
        dlg.popup_add(IDC_ANTIALIAS, name);
    }
    dlg.popup_set(IDC_ANTIALIAS, static_cast<unsigned long>(s.antialias));
    dlg.slider_init(IDC_THREADS, 0.0f, float(maxthreads), 1.0f, 0, IDC_THREADSVALUE);
    dlg.slider_set(IDC_THREADS, float(s.threads));
    dlg.check_set(IDC_OWNBACK, s.ownback);
    // The button and the slider ranges are set up before showback gives them values.
    dlg.custom_init(IDC_BACKCOLOUR, vekgui::getcolorbtn());
    for (channel const& c : backchannels) {
        dlg.slider_init(c.slider, 0.0f, 255.0f, 1.0f, 0, c.display);
    }
    showback(dlg, s.back);
    enableback(dlg, s.ownback);
}

void panel::take(vekgui::dialog& dlg, unsigned long id, vek::platform::longptr param) {
    settings& s = p->values;
    switch (id) {
    case IDC_QUALITY:
        s.quality = param;
        break;
    case IDC_ANTIALIAS:
        s.antialias = param;
        break;
    case IDC_THREADS:
        s.threads = sliderlong(dlg, IDC_THREADS);
        break;
    case IDC_OWNBACK:
        s.ownback = param != 0;
        enableback(dlg, s.ownback);
        break;
    case IDC_BACKCOLOUR:
        // For this control the parameter is a pointer to the chosen colour; null leaves the
        // setting and the key unchanged.
        if (param == 0) {
            return;
        }
        s.back = colorrefof(*reinterpret_cast<vek::color const*>(param));
        // Moves the sliders to the chosen colour, so that a later slider change, which rebuilds
        // the colour from all three, starts from it.
        showback(dlg, s.back);
        break;
    case IDC_BACKRED:
    case IDC_BACKGREEN:
    case IDC_BACKBLUE:
        // The colour is rebuilt from all three sliders whichever one moved: red 255, green 0 and
        // blue 16 give 0x1000FF. Only the button is refreshed, since the sliders are the source.
        s.back = 0;
        for (channel const& c : backchannels) {
            s.back |= sliderlong(dlg, c.slider) << c.shift;
        }
        vekgui::getcolorbtn()->setvalue(&dlg, IDC_BACKCOLOUR, colorof(s.back));
        break;
    default:
        // Controls that carry no setting leave here, before the write.
        return;
    }
    // Clamped before it is written, so the panel's copy and the key get the same valid values.
    s = clamped(s);
    writesettings(p->key, s);
}

} // namespace softengine
