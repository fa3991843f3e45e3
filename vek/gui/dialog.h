// A dialog box made from a template in a module's resources: its lifecycle, the tree of parent
// and child dialogs with event routing through it, and the window-level operations.
#pragma once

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
    bool create(unsigned long module, unsigned long dialogid, unsigned long parentwindow,
                eventhandler* handler);
    // A child dialog in `parent`'s window, moved to the top-left corner of the parent's control
    // `positionid` (0: left where the template puts it). On failure the parent's children are
    // as before.
    bool create(unsigned long module, unsigned long dialogid, dialog* parent,
                unsigned long positionid, eventhandler* handler);
    // Runs a modal dialog until finishevents and returns its result; 0 without initcontrols.
    long createmodal(unsigned long module, unsigned long dialogid, unsigned long parentwindow,
                     eventhandler* handler);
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
    static void initcontrols(unsigned long module);
    static void freecontrols(unsigned long module);

    dialog* getparent();
    dialog* getroot();
    unsigned long getchildcount();
    // Null when index >= count.
    dialog* getchild(unsigned long index);
    // This dialog or the first descendant with the id, depth first in child order; or null.
    dialog* findchild(unsigned long dialogid);
    dialog* finddialog(unsigned long dialogid);
    // These call handlers whether or not the dialogs are created. False without a handler.
    bool sendevent(unsigned long id, unsigned long event, long param);
    bool sendeventto(unsigned long dialogid, unsigned long id, unsigned long event, long param);
    void sendtochildren(unsigned long id, unsigned long event, long param);
    void broadcastevent(unsigned long id, unsigned long event, long param);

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

  private:
    struct record;
    record* data;

    static long procedure(unsigned long window, unsigned int message, unsigned long wparam,
                          long lparam);
    unsigned long templateid(unsigned long module, unsigned long dialogid);
    void placeatposition();
    void forgetchildren();
    void leaveparent();
    bool map(unsigned int message, unsigned long wparam, long lparam, unsigned long& id,
             unsigned long& event, long& param, bool& custom, long& result);
    bool mapcommand(unsigned long wparam, long lparam, unsigned long& id, unsigned long& event,
                    long& param, bool& custom, long& result);
    bool withinlimits(long width, long height);
};

} // namespace vekgui
