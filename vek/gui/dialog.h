// A dialog box made from a template in a module's resources: its lifecycle, the tree of parent
// and child dialogs with event routing through it, and the window-level operations.
#pragma once

#include "vek/longptr.h"

#include "vek/api.h"
#include "vek/gui/eventhandler.h"
#include "vek/scene/types.h"
#include "vek/util/text.h"

namespace vekgui {

class draw;

// Every creation looks for the template dialogid + getlocaleadd() (taken modulo 65536) in the
// module first and falls back to dialogid itself. Events reach the handler only while the
// dialog is created: from the initialisation of its window (event_init) to event_destroy.
// Dialogs hold their parent, children and handler without owning them. Everything runs on the
// thread that owns the dialog windows.
class VEK_API dialog {
  public:
    dialog();
    // Destroys the window when created. A child still listed by its parent is taken off the
    // list, and children still listed lose their parent, so no dialog keeps the address of a
    // dialog object that is gone.
    ~dialog();
    dialog(dialog const&) = delete;
    // Does nothing: dialogs are not copied.
    dialog& operator=(dialog const& other);

    // A modeless top-level dialog owned by the window `parentwindow` (0: none). False without
    // initcontrols or when the window cannot be made.
    bool create(vek::platform::ulongptr module, unsigned long dialogid, unsigned long parentwindow,
                eventhandler* handler);
    // A child dialog in `parent`'s window, moved to the top-left corner of the parent's control
    // `positionid` (0: left where the template puts it). On failure the parent's children are
    // as before.
    bool create(vek::platform::ulongptr module, unsigned long dialogid, dialog* parent,
                unsigned long positionid, eventhandler* handler);
    // Runs a modal dialog until finishevents and returns its result; 0 without initcontrols.
    long createmodal(vek::platform::ulongptr module, unsigned long dialogid,
                     unsigned long parentwindow, eventhandler* handler);
    // Takes and dispatches the thread's messages, with dialog navigation for this dialog, until
    // finishevents (or until no message can arrive any more); returns the result. 0 at once
    // without a window or when not created.
    long processevents();
    void finishevents(long result);
    bool getfinish();
    // Destroys the children's windows and its own, and leaves the parent's list.
    void destroy();

    void setcreated(bool created);
    bool getcreated();
    void sethandle(unsigned long window);
    unsigned long gethandle();
    unsigned long getdialogid();
    unsigned long getpositionid();
    eventhandler* geteventhandler();

    // Registers the window class "VEKUSER" of the toolkit's custom controls for `module` and
    // allows dialogs to be created; once per module before its first dialog.
    static void initcontrols(vek::platform::ulongptr module);
    static void freecontrols(vek::platform::ulongptr module);

    dialog* getparent();
    dialog* getroot();
    unsigned long getchildcount();
    // Null when index >= count.
    dialog* getchild(unsigned long index);
    // This dialog or the first descendant with the id, depth first in child order; or null.
    dialog* findchild(unsigned long dialogid);
    dialog* finddialog(unsigned long dialogid);
    // These call handlers whether or not the dialogs are created. False without a handler.
    bool sendevent(unsigned long id, unsigned long event, vek::platform::longptr param);
    bool sendeventto(unsigned long dialogid, unsigned long id, unsigned long event,
                     vek::platform::longptr param);
    void sendtochildren(unsigned long id, unsigned long event, vek::platform::longptr param);
    void broadcastevent(unsigned long id, unsigned long event, vek::platform::longptr param);

    // redraw, setshow and setenable do nothing unless created with a window.
    void redraw();
    void setshow(bool show);
    void setenable(bool enable);
    void settitle(vekutil::text const& title);
    // A child's rectangle in its parent's client coordinates, a top-level dialog's in screen
    // coordinates.
    void getposition(vek::rectangle& r);
    void setposition(vek::rectangle& r);
    void getclientsize(vek::point2d& size);
    // Tracking limits of the window, -1 for none.
    void setminsize(long width, long height);
    long getminwidth();
    long getminheight();
    void setmaxsize(long width, long height);
    long getmaxwidth();
    long getmaxheight();
    // A new drawing surface on the window, null without one; give it back with releasedraw.
    draw* getdraw();
    void releasedraw(draw* surface);
    // Starts or restarts the timer (event_timer); 0 milliseconds stops it.
    void timer_set(unsigned long timerid, unsigned long milliseconds);
    // 1 Shift, 2 Control, 4 Alt, as held now.
    unsigned short key_modifiers();

    // The window of the dialog's control with that id, 0 when there is none.
    unsigned long ctrl_gethandle(unsigned long id);

    // Operations on the dialog's controls by control id. Each does nothing (and a getter gives
    // 0, false or -1 as noted) when the dialog has no control of that id.
    //
    // A control's user-data slot has one meaning at a time: the marks of ctrl_sethilight and
    // ctrl_settitlecolor, the number of user_set, a typing filter, the state of a slider or a
    // scroll bar, the binding of a custom control. Using two of them on one control is not
    // supported.

    // A new drawing surface on the control's window, null when none; give it back with
    // ctrl_releasedraw (null is ignored).
    draw* ctrl_getdraw(unsigned long id);
    void ctrl_releasedraw(unsigned long id, draw* surface);
    // Marks the control to be drawn on the highlight brush, or on the title brush with white
    // text in the title font, and redraws it now; false takes the mark off.
    void ctrl_sethilight(unsigned long id, bool on);
    void ctrl_settitlecolor(unsigned long id, bool on);
    // The control's window rectangle in the dialog's client coordinates.
    void ctrl_getposition(unsigned long id, vek::rectangle& r);
    // Moves and sizes the control (coordinates truncated) without repainting.
    void ctrl_setposition(unsigned long id, vek::rectangle& r);
    // An id without a control takes the focus from every window.
    void ctrl_setfocus(unsigned long id);
    // The range forms act on every id from first to last inclusive.
    void ctrl_setshow(unsigned long id, bool show);
    void ctrl_setshow(unsigned long first, unsigned long last, bool show);
    void ctrl_setenable(unsigned long id, bool enable);
    void ctrl_setenable(unsigned long first, unsigned long last, bool enable);
    // Invalidates and redraws now.
    void ctrl_redraw(unsigned long id);
    void ctrl_redraw(unsigned long first, unsigned long last);
    void ctrl_settext(unsigned long id, vekutil::text const& value);
    unsigned long ctrl_gettextlength(unsigned long id);
    void ctrl_gettext(unsigned long id, vekutil::text& value);
    // A number kept in the control's slot, truncated to a 32-bit integer; user_get gives 0 when
    // there is no control.
    void user_set(unsigned long id, float value);
    float user_get(unsigned long id);

    // Typing filter of an edit field: 1 letters, 2 letters and digits, 3 digits and '-',
    // 4 everything, 5 letters made upper case. Backspace, tab and carriage return always pass;
    // a rejected character beeps. A second field_init replaces the first filter; other types
    // change nothing. Pasted text is not filtered.
    void field_init(unsigned long id, unsigned short type);
    // Each setter redraws the field at once.
    void field_set(unsigned long id, vekutil::text const& value);
    void field_set(unsigned long id, long value);
    void field_set(unsigned long id, float value, unsigned long width, unsigned long precision,
                   bool pad);
    unsigned long field_getlength(unsigned long id);
    void field_get(unsigned long id, vekutil::text& value);
    // The leading number of the text (0 when it does not begin with one); the target is left
    // alone when there is no field.
    void field_get(unsigned long id, long& value);
    void field_get(unsigned long id, float& value);

    // Loads the icon (bitmap) resource iconid (bitmapid), a 16-bit id, from the dialog's module
    // and shows it on button `id`; nothing when it does not load. The image the toolkit set
    // before on that button is deleted; the last one stays with the button.
    void button_seticon(unsigned long id, unsigned long iconid);
    void button_setbitmap(unsigned long id, unsigned long bitmapid);

    void check_set(unsigned long id, bool checked);
    bool check_get(unsigned long id);
    // Checks first + index and unchecks every other id from first to last; nothing when
    // first + index lies beyond last.
    void radio_set(unsigned long first, unsigned long last, unsigned long index);
    // The index of the first checked button from first to last, 0 when none is checked.
    unsigned long radio_get(unsigned long first, unsigned long last);

    // A trackbar holding a float value from minimum to maximum in steps of `step`, shown with
    // the step's decimals in the field `displayid` (0: none). `ticks` tick marks (0: none).
    // A vertical trackbar has its maximum at the top. Starts at the minimum.
    void slider_init(unsigned long id, float minimum, float maximum, float step,
                     unsigned long ticks, unsigned long displayid);
    // A value outside minimum ... maximum changes nothing.
    void slider_set(unsigned long id, float value);
    // Applies a trackbar request (TB_LINEUP ... TB_ENDTRACK) with the thumb position it
    // carries; does nothing for a control that is not a slider.
    void slider_update(unsigned long id, unsigned long request, unsigned long position);
    // 0 for a control that is not a slider.
    float slider_get(unsigned long id);

    // A scroll bar over `range` positions of which `page` are visible at once; its position is
    // the first visible one, from 0 to range - page. The bar is disabled when nothing can be
    // scrolled.
    void scroll_init(unsigned long id, unsigned long range, unsigned long page);
    // Keeps the position.
    void scroll_change(unsigned long id, unsigned long range, unsigned long page);
    // Not clamped.
    void scroll_set(unsigned long id, unsigned long position);
    unsigned long scroll_get(unsigned long id);
    // Applies a scroll request (SB_LINEUP ... SB_ENDSCROLL); ignored while range < page and for a
    // control that is not a scroll bar set up with scroll_init.
    void scroll_update(unsigned long id, unsigned long request, unsigned long position);

    // Popups are combo boxes, lists list boxes. Items are added at the end, or in order with
    // the sorted style. Setting by text selects the first item beginning with it, case
    // ignored, searching from the second item and wrapping round to the first. The index
    // getters give -1 (as unsigned) when nothing is selected; the text getters give false and
    // "" then.
    void popup_clear(unsigned long id);
    void popup_add(unsigned long id, vekutil::text const& item);
    unsigned long popup_getcount(unsigned long id);
    void popup_set(unsigned long id, unsigned long index);
    void popup_set(unsigned long id, vekutil::text const& prefix);
    unsigned long popup_get(unsigned long id);
    unsigned long popup_getlength(unsigned long id);
    bool popup_get(unsigned long id, vekutil::text& item);
    void list_clear(unsigned long id);
    void list_add(unsigned long id, vekutil::text const& item);
    unsigned long list_getcount(unsigned long id);
    void list_set(unsigned long id, unsigned long index);
    void list_set(unsigned long id, vekutil::text const& prefix);
    unsigned long list_get(unsigned long id);
    unsigned long list_getlength(unsigned long id);
    bool list_get(unsigned long id, vekutil::text& item);
    // Multiple-selection lists.
    void list_setselect(unsigned long id, unsigned long index, bool selected);
    void list_setselect(unsigned long id, vekutil::text const& prefix, bool selected);
    unsigned long list_getselectcount(unsigned long id);
    // The n-th selected item (from 0): its text and its index; -1 when there is none or the
    // list is not a multiple-selection list.
    long list_getselected(unsigned long id, unsigned long n, vekutil::text& item);

    // Tab strips answer false when there is no control or the strip refuses.
    bool tab_clear(unsigned long id);
    bool tab_add(unsigned long id, vekutil::text const& title);
    bool tab_set(unsigned long id, long index);
    // -1 (as unsigned) when no tab is selected.
    unsigned long tab_get(unsigned long id);
    // Each bound taken as 16 bits.
    void progress_init(unsigned long id, unsigned long minimum, unsigned long maximum);
    void progress_set(unsigned long id, unsigned long position);

    // Custom controls (class "VEKUSER") send their events to the handler bound with
    // custom_init, or to the dialog's handler while unbound. Binding makes a record holding the
    // handler (not owned) and a pointer-sized value, 0 at first, and calls the handler with
    // event_create at once; false for a null handler or no control. The record goes with the
    // control's window, after event_ctrldestroy, which a bound handler is given even while the
    // whole dialog is being destroyed: it frees what its value points to then, and so must outlive
    // the control.
    bool custom_init(unsigned long id, eventhandler* handler);
    // False (0) when there is no control or it is not bound.
    bool custom_setlong(unsigned long id, vek::platform::longptr value);
    vek::platform::longptr custom_getlong(unsigned long id);
    // Calls the bound handler with (this dialog, id, event, param).
    bool custom_sendevent(unsigned long id, unsigned long event, vek::platform::longptr param);

  private:
    struct record;
    void button_setimage(unsigned long id, unsigned long resourceid, unsigned long kind);
    record* data;

    static vek::platform::longptr procedure(unsigned long window, unsigned int message,
                                            vek::platform::ulongptr wparam,
                                            vek::platform::longptr lparam);
    unsigned long templateid(vek::platform::ulongptr module, unsigned long dialogid);
    void placeatposition();
    void forgetchildren();
    void leaveparent();
    bool map(unsigned int message, vek::platform::ulongptr wparam, vek::platform::longptr lparam,
             unsigned long& id, unsigned long& event, vek::platform::longptr& param, bool& custom,
             vek::platform::longptr& result);
    bool mapcommand(vek::platform::ulongptr wparam, vek::platform::longptr lparam,
                    unsigned long& id, unsigned long& event, vek::platform::longptr& param,
                    bool& custom, vek::platform::longptr& result);
    bool withinlimits(long width, long height);
};

} // namespace vekgui
