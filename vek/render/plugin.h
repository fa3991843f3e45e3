// Plug-in elements and plug-in modules: the base class of engines, media loaders and effect
// plug-ins, and the three entry points a module exports.
#pragma once

#include "vek/api.h"
#include "vek/scene/element.h"
#include "vek/util/chunk.h"
#include "vek/util/text.h"

namespace vekgui {
class dialog;
}

namespace vek {

class effect;
class pluginorg;

// When an effect plug-in's render runs within a frame (getrenderpoint).
// During the effect's beginframe, right after the plug-in's own, at its place in the list.
inline constexpr unsigned short renderpointinplace = 0;
// During the beginframe of the object it modifies, after the object's morph.
inline constexpr unsigned short renderpointobject = 1;
// After every element of the effect has had its beginframe.
inline constexpr unsigned short renderpointlast = 2;

// Plug-in category numbers reported by modules. Media loaders are found by file extension;
// the library gives no other number a meaning.
inline constexpr unsigned short plugtypeloader = 2;

// An element of type 2 made by a plug-in module, named in the catalogue by its plugid. The
// base answers no channels and reads and writes nothing: a plug-in that wants the element
// channels, channels of its own or a stored form implements set, get, read and write itself
// (read and write also storing the element head). The frame cycle returns false by default.
//
// The virtual operations keep this order: those of element, then getplugname, getdesc,
// getplugtype, getmask, getplugtext, getfiletypes, getrenderpoint, addcontrols, delcontrols,
// design, render. getplugtype and getplugtext are the plug-in's own account of what its module
// reports; the library never calls them.
//
// Engines get the frame cycle and render from the render context; a media loader, whose
// modify target is its media element, opens its file in beginsequence, reports the source's
// clock to the media (media::settime), fills media::getimage at media::gettime().position in
// render and closes the file in endsequence. No caller uses the results of render.
class VEK_API plugin : public element {
  public:
    plugin();
    plugin(unsigned short name, float start, float end, unsigned short modify,
           unsigned short parent);
    // Copies the element part and plugid.
    plugin(plugin const& other);
    // Assigns the element part and plugid; nothing on self-assignment.
    plugin& operator=(plugin const& other);
    ~plugin() override;

    element* clone() override = 0;
    // The four do nothing and leave values untouched.
    void set(unsigned short channel, unsigned long index, float* values) override;
    void set(unsigned short channel, float* values) override;
    void get(unsigned short channel, unsigned long index, float* values) override;
    void get(unsigned short channel, float* values) override;
    // Nothing.
    void read(vekutil::chunk& c) override;
    void write(vekutil::chunk& c) override;
    // False.
    bool beginsequence(vek::render* r) override;
    bool beginframe(vek::render* r) override;
    bool endframe(vek::render* r) override;
    bool endsequence(vek::render* r) override;

    // The plug-in's catalogue name, as its module reports it.
    virtual vekutil::text const& getplugname() const = 0;
    // An empty text.
    virtual vekutil::text const& getdesc() const;
    // The category number its module reports (plugtypeloader for media loaders).
    virtual unsigned short getplugtype() const = 0;
    // A bit set passed through to the catalogue's callers; 0.
    virtual unsigned long getmask() const;
    // The further text its module reports as the seventh plug_getinfo output.
    virtual vekutil::text const& getplugtext() const = 0;
    // For media loaders, the lower-case extensions read; an empty text.
    virtual vekutil::text const& getfiletypes() const;
    // renderpointinplace, renderpointobject or renderpointlast; renderpointinplace.
    virtual unsigned short getrenderpoint() const;
    // Puts the plug-in's controls into a panel and takes them out again; false. The number is
    // the plug-in's and the application's agreement.
    virtual bool addcontrols(vek::render* r, vekgui::dialog* panel, unsigned long param);
    virtual bool delcontrols(vek::render* r, vekgui::dialog* panel);
    // An element of the plug-in's design, by agreement with the application; null.
    virtual vek::element* design(vek::render* r, unsigned long param);
    // The plug-in's work within the frame; false.
    virtual bool render(vek::render* r);

    // Equal when the two plugid texts are equal; the element parts take no part.
    bool operator==(plugin const& other) const;
    bool operator!=(plugin const& other) const;

    vekutil::text const& getplugid() const;

  private:
    friend class effect;
    friend class pluginorg;

    struct record;
    record* plg;

    // Set by the plug-in catalogue when it makes the element.
    void setplugid(vekutil::text const& plugid);
    // Fills c with the "PLG1" chunk: plugid in the stored text form and one zero byte.
    void writehead(vekutil::chunk& c);
    // The text of a "PLG1" chunk into plugid; any other chunk leaves plugid unchanged. A
    // "PLG1" chunk too short for the text it announces names no plug-in: plugid becomes empty.
    static void readhead(vekutil::chunk& c, vekutil::text& plugid);
};

// The three entry points a plug-in module exports by these names with C linkage. The
// plug-ins of a module are numbered from 0; texts are this library's, filled through its own
// text operations.
inline constexpr char const plugcountentry[] = "plug_getcount";
inline constexpr char const pluginfoentry[] = "plug_getinfo";
inline constexpr char const plugcreateentry[] = "plug_create";

extern "C" {
// How many plug-ins the module offers.
typedef unsigned long (*plugcountfunc)();
// True when the plug-in of that number exists and every output is filled: its name (unique
// among all installed plug-ins: the catalogue key and the element's plugid), description,
// category, mask, file types (media loaders) and a further text (the plug-in's getplugtext)
// that the library drops.
typedef bool (*pluginfofunc)(unsigned long index, vekutil::text* name, vekutil::text* desc,
                             unsigned short* type, unsigned long* mask, vekutil::text* filetypes,
                             vekutil::text* plugtext);
// A new plug-in element of that number with these head values, owned by the caller and
// destroyed through its virtual destructor; null when it cannot be made.
typedef plugin* (*plugcreatefunc)(unsigned long index, unsigned short name, float start, float end,
                                  unsigned short modify, unsigned short parent);
}

// What plug_getinfo reports for one plug-in, in the order of its outputs.
struct plugininfo {
    vekutil::text name;
    vekutil::text desc;
    unsigned short type = 0;
    unsigned long mask = 0;
    vekutil::text filetypes;
    vekutil::text plugtext;
};

} // namespace vek

// Marks a module's definition of an entry point so that it is exported by name (the usual way
// to define all three is VEK_PLUGIN_MODULE of vek/render/pluginmodule.h):
//   VEK_PLUGIN_ENTRY unsigned long plug_getcount() { ... }
#define VEK_PLUGIN_ENTRY extern "C" VEK_EXPORT
