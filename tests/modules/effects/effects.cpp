// The effect plug-in fixture module: an effect plug-in for each render point.
#include "tests/modules/effects/effects.h"

#include <cstring>
#include <string>

#include "tests/modules/calllog/calllog.h"
#include "vek/render/plugin.h"
#include "vek/render/pluginmodule.h"
#include "vek/util/chunk.h"
#include "vek/util/littleendian.h"

// Serves three plug-ins from one table and one element class: the index passed to create becomes
// the element's kind, which selects its tag, name, chunk id, mask and render point. Each element
// holds one float, reached by set and get on its own channel and carried by read and write behind
// the element head of a chunk. Construction, destruction and the frame calls all pass through log
// into the shared record. The macro here defines a static object whose constructor and destructor
// record the module's load and unload.
VEK_CALLLOG_MODULE("effects")

namespace {

struct effectkind {
    char const* tag;
    char const* name;
    std::uint32_t chunkid;
};

// A row's position is both its plug-in index and its render point, and it also forms the low bits
// of the mask, so reordering rows changes all three.
effectkind const kinds[] = {
    {"inplace", vektest::effects::inplacename, vekutil::chunkid("TFX0")},
    {"object", vektest::effects::objectname, vekutil::chunkid("TFX1")},
    {"last", vektest::effects::lastname, vekutil::chunkid("TFX2")},
};
constexpr unsigned long kindcount = sizeof kinds / sizeof kinds[0];
constexpr char const description[] = "Records its frame cycle";
constexpr unsigned long headfixedsize = 18; // the element head without its text name's bytes

class recordingeffect : public vek::plugin {
  public:
    recordingeffect(unsigned long kind, unsigned short name, float start, float end,
                    unsigned short modify, unsigned short parent)
        : plugin(name, start, end, modify, parent), kind(kind) {
        log("create");
    }
    // Written out so that clones record a create to match their later destroy. A new stateful
    // field must be copied here by hand; the two texts are rebuilt from the table by their
    // initialisers.
    recordingeffect(recordingeffect const& other)
        : plugin(other), kind(other.kind), amount(other.amount) {
        log("create");
    }
    ~recordingeffect() override { log("destroy"); }

    vek::element* clone() override { return new recordingeffect(*this); }

    void set(unsigned short channel, unsigned long index, float* values) override {
        // This channel is answered here and ignores index. A null pointer changes nothing and is
        // not passed on to element.
        if (channel == vektest::effects::amountchannel) {
            if (values != nullptr) {
                amount = values[0];
            }
            return;
        }
        element::set(channel, index, values);
    }
    void set(unsigned short channel, float* values) override { set(channel, 0, values); }
    void get(unsigned short channel, unsigned long index, float* values) override {
        if (channel == vektest::effects::amountchannel) {
            if (values != nullptr) {
                values[0] = amount;
            }
            return;
        }
        element::get(channel, index, values);
    }
    void get(unsigned short channel, float* values) override { get(channel, 0, values); }

    void read(vekutil::chunk& c) override {
        if (c.id != kinds[kind].chunkid) {
            return;
        }
        // The head's length varies with its text name, so the amount is found from the count
        // readhead returns. Testing used <= size first keeps the unsigned subtraction from
        // wrapping: size 20 with used 22 would otherwise look like a huge remainder. A chunk too
        // short for the float leaves amount as it was.
        unsigned long const used = element::readhead(c.data, c.size);
        if (c.data != nullptr && used <= c.size && c.size - used >= 4) {
            amount = vekutil::le::getfloat(c.data + used);
        }
    }

    void write(vekutil::chunk& c) override {
        c.id = kinds[kind].chunkid;
        // A text name of 5 bytes gives 18 + 5 + 4 = 27, with the amount at offset 23, where
        // writehead's returned pointer lands.
        c.size = std::uint32_t(headfixedsize + gettextname().length() + 4);
        c.allocate();
        if (c.data == nullptr) {
            // Without a buffer the size goes back to 0, so the chunk doesn't claim bytes it lacks;
            // its id stays set.
            c.size = 0;
            return;
        }
        vekutil::le::putfloat(element::writehead(c.data), amount);
    }

    bool beginsequence(vek::render*) override { return log("beginsequence"); }
    bool beginframe(vek::render*) override { return log("beginframe"); }
    bool render(vek::render*) override { return log("render"); }
    bool endframe(vek::render*) override { return log("endframe"); }
    bool endsequence(vek::render*) override { return log("endsequence"); }

    vekutil::text const& getplugname() const override { return plugname; }
    vekutil::text const& getdesc() const override { return desc; }
    unsigned short getplugtype() const override { return vektest::effects::type; }
    // Kinds run from 0 to 2, so the OR acts as an addition: kind 2 gives 0x12, the same value info
    // reports.
    unsigned long getmask() const override { return 0x10 | kind; }
    vekutil::text const& getplugtext() const override { return vekutil::blank_text; }
    unsigned short getrenderpoint() const override { return (unsigned short)kind; }

  private:
    // Must stay declared before plugname, whose initialiser indexes the table with it; members are
    // initialised in declaration order.
    unsigned long kind;
    float amount = 0.0f;
    vekutil::text const plugname{kinds[kind].name};
    vekutil::text const desc{description};

    // Returns true so the frame methods can record and report success in one expression. An
    // element named 7 of kind 1 yields "object 7 render".
    bool log(std::string const& event) const {
        vektest::calllog::record(std::string(kinds[kind].tag) + " " + std::to_string(getname()) +
                                 " " + event);
        return true;
    }
};

unsigned long count() {
    return kindcount;
}

bool info(unsigned long index, vek::plugininfo& out) {
    if (index >= kindcount) {
        return false;
    }
    out.name = kinds[index].name;
    out.desc = description;
    out.type = vektest::effects::type;
    out.mask = 0x10 | index;
    out.filetypes = "";
    out.plugtext = kinds[index].tag;
    return true;
}

vek::plugin* create(unsigned long index, unsigned short name, float start, float end,
                    unsigned short modify, unsigned short parent) {
    // The constructor indexes the table unchecked, so this test is what keeps kind in range.
    if (index >= kindcount) {
        return nullptr;
    }
    return new recordingeffect(index, name, start, end, modify, parent);
}

} // namespace

VEK_PLUGIN_MODULE(count, info, create);
