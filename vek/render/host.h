// The host: the embedding application's bridge to the library, owner of its shared services.
#pragma once

#include "vek/api.h"
#include "vek/util/text.h"

namespace vekutil {
class image;
class registry;
} // namespace vekutil

namespace vek {

class effectorg;
class pluginorg;
class render;

// The application derives its own class, overrides the operations it supports and implements
// getframe. The library itself calls only getregistry, getpluginorg, getframe and endframe;
// the other virtual operations are the contract between the application and the engine
// plug-ins, and the library gives only their defaults. The virtual operations keep this
// order.
//
// The constructor makes the configuration key (closed), then the plug-in catalogue and the
// effect catalogue, which read or build their caches under "{prodpath}" (so the application
// registers that path macro first), then a render whose host is this host. The application
// opens the configuration key itself. The destructor deletes the render, the effect
// catalogue and the plug-in catalogue in that order, then closes the key.
//
// A host owns its services alone: it is neither copied nor assigned.
class VEK_API host {
  public:
    host();
    host(host const&) = delete;
    host& operator=(host const&) = delete;
    virtual ~host();

    // True: the host supplies preview pictures through getpreview.
    virtual bool cangetpreview();
    // The host supports getcurrent and setcurrent; false.
    virtual bool cancurrent();
    // The host supports display; false.
    virtual bool candisplay();
    // The host supports the playback operations; false.
    virtual bool canplay();
    // The number of video tracks, which media elements reach as "Host Video" sources; 2.
    virtual unsigned long videotracks();
    // A render type can be set through the host; false.
    virtual bool cansetrendertype();
    // False.
    virtual bool isstudio();
    // Identifies the embedding application; "none".
    virtual vekutil::text gethostid();
    // Fills image with the host's picture of the track (numbered from 1) for the current
    // frame. The image holds it until endframe with the same track and image.
    virtual bool getframe(unsigned long track, vekutil::image* image) = 0;
    // Progress of a long operation; false.
    virtual bool progress(float amount);
    // True when the user asked to abort; false.
    virtual bool checkabort();
    // Fills the image with a preview picture; false.
    virtual bool getpreview(unsigned long first, unsigned long second, vekutil::image* image);
    // Takes back the picture that getframe put into the image, at the end of the frame; false.
    virtual bool endframe(unsigned long track, vekutil::image* image);
    // The host's current position; 0.
    virtual unsigned long getcurrent();
    // Moves the host's current position; false.
    virtual bool setcurrent(unsigned long position);
    // Shows an image; false.
    virtual bool display(vekutil::image* image);
    // Playback; each false.
    virtual bool startplay(bool flag);
    virtual bool stopplay();
    virtual bool initplay();
    // Releases what initplay prepared; nothing.
    virtual void freeplay();
    // Gives the render to play; false.
    virtual bool setplay(vek::render* r);

    // The services the host owns, valid while it lives; never null.
    pluginorg* getpluginorg();
    effectorg* geteffectorg();
    render* getrender();
    // The product's configuration key, closed until the application opens it.
    vekutil::registry* getregistry();

  private:
    struct record;
    record* m;
};

} // namespace vek
