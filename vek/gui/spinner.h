// The rotary dial for angles in whole degrees: the shared handler of every dial's events.
#pragma once

#include "vek/api.h"
#include "vek/gui/eventhandler.h"

namespace vekgui {

class draw;
struct spinner_data;

// Bind a dial with dialog::custom_init(id, getspinner()). Each dial keeps its own data through
// the control's custom value, from event_create to event_ctrldestroy; the handler itself holds
// nothing, so one object serves every dial of every dialog.
//
// Style bits: 0x01 mark pointing outward (tip at the rim), 0x10 half-turn range -179 ... 180,
// 0x20 whole-turn range 0 ... 359 for the mouse, 0x40 multi-turn (the value follows the mouse
// across whole turns, shown in the turns display). A new dial has style 0x11 and value 0.
//
// Commands sent with dialog::custom_sendevent: event_change (7) sets the value to param within
// the style's range, 100 sets the style and rebuilds the mark, 101 and 102 set the ids of the
// controls that show the value and the whole turns (0: none).
//
// The dial reports event_track to the dialog's handler while dragged (and on every mouse move
// while it has the focus), event_change when a drag ends or a key turned it, both with the
// value. A drag ended by a cancelled mouse capture keeps the value of the last mouse position
// and reports event_change with it.
class VEK_API spinner : public eventhandler {
  public:
    spinner() = default;
    spinner(spinner const& other) = default;
    spinner& operator=(spinner const& other) = default;
    ~spinner() = default;

    // False only when the control has no data or its data cannot be made.
    bool doevent(dialog* dlg, unsigned long id, unsigned long event,
                 vek::platform::longptr param) override;

    // Stores the style without rebuilding the mark (command 100 does both).
    void setstyle(dialog* dlg, unsigned long id, long style);
    // 0 when the control has no data.
    long getvalue(dialog* dlg, unsigned long id);
    // Stores the value as given, outside the style's range too, and redraws mark and displays.
    void setvalue(dialog* dlg, unsigned long id, long value);

  private:
    void buildmark(draw* surface, spinner_data* data);
    void update(dialog* dlg, draw* surface, spinner_data* data);
    void domouse(dialog* dlg, spinner_data* data, long x, long y);
    void dofunckey(dialog* dlg, spinner_data* data, unsigned short key);
    void dodraw(dialog* dlg, draw* surface, spinner_data* data);
    bool create(dialog* dlg, unsigned long id);
    void destroy(dialog* dlg, unsigned long id, spinner_data* data);
    void command(dialog* dlg, unsigned long event, vek::platform::longptr param,
                 spinner_data* data);
};

// The shared dial handler, made on first use and kept for the life of the process.
VEK_API spinner* getspinner();

} // namespace vekgui
