// The colour button: a swatch that opens the colour chooser; the shared handler of its events.
#pragma once

#include "vek/api.h"
#include "vek/gui/eventhandler.h"
#include "vek/scene/types.h"
#include "vek/util/text.h"

namespace vekgui {

class draw;
struct colorbtn_data;

// Bind a button with dialog::custom_init(id, getcolorbtn()). Each button keeps its own data
// through the control's custom value, from event_create to event_ctrldestroy; the handler
// holds nothing, so one object serves every colour button.
//
// A click (the release over the button decides) or the space bar with the focus opens the
// colour chooser with the button's colour; a confirmed colour is taken and reported to the
// dialog's handler as event_change whose param is the address of a vek::color valid only
// during that call. A press ended by a cancelled mouse capture never opens the chooser.
//
// Commands sent with dialog::custom_sendevent: event_change (7) with the address of a
// vek::color (0: nothing) sets the colour; 100 with the address of a C string (0: nothing) sets
// the title handed to the chooser.
//
// Colours are kept as bytes: a channel enters as channel x 255 rounded to the nearest, low 8
// bits kept, and leaves as byte / 255.
class VEK_API colorbtn : public eventhandler {
  public:
    colorbtn() = default;
    colorbtn(colorbtn const& other) = default;
    colorbtn& operator=(colorbtn const& other) = default;
    ~colorbtn() = default;

    // False when the control has no data or its data cannot be made.
    bool doevent(dialog* dlg, unsigned long id, unsigned long event,
                 vek::platform::longptr param) override;

    // An empty title keeps the one there is.
    void settitle(dialog* dlg, unsigned long id, vekutil::text const& title);
    // Sets red, green and blue only; nothing when the control has no data.
    void getvalue(dialog* dlg, unsigned long id, vek::color& value);
    // Sets the colour and redraws; nothing when the control has no data.
    void setvalue(dialog* dlg, unsigned long id, vek::color const& value);

  private:
    void dodraw(dialog* dlg, draw* surface, colorbtn_data* data);
    bool create(dialog* dlg, unsigned long id);
    void destroy(dialog* dlg, unsigned long id, colorbtn_data* data);
    void choose(dialog* dlg, unsigned long id, colorbtn_data* data);
    void release(dialog* dlg, unsigned long id, vek::platform::longptr param, colorbtn_data* data);
};

// The shared colour button handler, made on first use and kept for the life of the process.
VEK_API colorbtn* getcolorbtn();

} // namespace vekgui
