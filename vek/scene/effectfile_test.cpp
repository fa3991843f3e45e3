// Tests of the effect file: chunk order and sizes, round trips, partial reads, flattened
// streams and damaged input.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/testsupport/payload.h"
#include "tests/testsupport/recorder.h"
#include "tests/testsupport/tempfolder.h"
#include "vek/render/script.h"
#include "vek/scene/camera.h"
#include "vek/scene/effect.h"
#include "vek/scene/envelope.h"
#include "vek/scene/light.h"
#include "vek/scene/media.h"
#include "vek/scene/object.h"
#include "vek/scene/options.h"
#include "vek/scene/surface.h"
#include "vek/util/file.h"
#include "vek/util/filesys.h"
#include "vek/util/image.h"

namespace {

using vek::effect;
using vek::element;
using vekutil::chunkid;

// The lowest byte of the identifier becomes the first character, so chunkid("HED2") comes back as
// "HED2". An identifier of zero gives "0", because four NUL characters would be unreadable in a
// failed comparison.
std::string idtext(std::uint32_t id) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) {
        s[i] = char((id >> (8 * i)) & 0xFF);
    }
    return id == 0 ? std::string("0") : s;
}

// The element gets the range 0 to 1 and goes to the end of the list of its type. Only link names
// are set here; modify and parent pointers stay unresolved until something calls calcpointers, so
// a test that looks at links must do that itself or go through a read.
element* addnamed(effect& e, unsigned short type, unsigned short name, unsigned short modify = 0,
                  unsigned short parent = 0) {
    element* made = e.newelement(type, name, 0.0f, 1.0f, modify, parent, "");
    e.addelement(type, made);
    return made;
}

// The chunks of a stream: identifiers and sizes in order.
struct chunklist {
    std::vector<std::string> ids;
    std::vector<std::uint32_t> sizes;
    std::vector<vekutil::chunk> chunks;
};

// The loop ends at the first nonzero result, whether that is the end of the stream or damage, so a
// broken stream shows up as a shorter list and not as an error. The collected chunks must own
// their bytes: flattened returns them after its stream and its block are gone.
chunklist readchunks(vekutil::file& f) {
    chunklist out;
    vekutil::chunk c;
    while (f.readchunk(c) == 0) {
        out.ids.push_back(idtext(c.id));
        out.sizes.push_back(c.size);
        out.chunks.push_back(c);
    }
    return out;
}

chunklist readdiskchunks(std::string const& name) {
    vekutil::file f;
    // The last argument of create selects the direction: 0 opens for reading, 1 for writing. The
    // magic has to match the one the file was written with, which for effect files is VEKE.
    f.create(name.c_str(), chunkid("VEKE"), 0);
    return readchunks(f);
}

// A memory stream written by fill, read back.
template <typename fillfunc> chunklist flattened(fillfunc fill) {
    vekutil::file out;
    // A null name makes create build the stream in memory. The bytes are copied into block before
    // close, so nothing depends on the stream's own memory afterwards, and the second stream reads
    // from that copy, which has to outlive it.
    out.create(nullptr, chunkid("FLAT"), 1);
    EXPECT_TRUE(fill(out));
    std::vector<unsigned char> block(out.getmemptr(), out.getmemptr() + out.getmemsize());
    out.close();
    vekutil::file in;
    in.create(block.data(), chunkid("FLAT"), 0);
    return readchunks(in);
}

// Writes chunks into a disk file of the given magic.
void writechunks(std::string const& name, std::vector<vekutil::chunk> const& chunks,
                 std::uint32_t magic = chunkid("VEKE")) {
    vekutil::file f;
    f.create(name.c_str(), magic, 1);
    // An ASSERT macro returns from this helper only. If writing fails, the failure is recorded but
    // the calling test goes on with an incomplete file, so look at the first reported failure
    // before any later one.
    ASSERT_EQ(f.geterror(), 0);
    for (vekutil::chunk const& c : chunks) {
        ASSERT_EQ(f.writechunk(c), 0);
    }
    f.close();
}

class effectfile : public vektest::tempfoldertest {
  protected:
    void SetUp() override {
        // The product path points at the temporary folder, so the default files an effect picks up
        // on reading are those the test itself has put there, such as orgs/default.opt in the last
        // test.
        vekutil::filesys::addpath("prodpath", vektest::standardpath(temp.path(), true).c_str());
    }

    std::string file(char const* name) const {
        return vektest::standardpath(temp.path() / name, false);
    }

    // An effect with one element of every built-in type, linked, with distinct values.
    static void fill(effect& e) {
        e.setname("Page Turn");
        e.setdesc("Turns the page");
        e.setbestpct(0.375f);
        e.setallow("NOSHINE");
        e.settransition(false);
        // The static casts here rely on newelement making the class that belongs to the type
        // number: 0 options, 1 envelope, 3 media, 4 surface, 5 camera, 6 light, 7 object. Type 2,
        // the plug-in, is left out. When a number changes, the cast must change with it.
        auto* opt = static_cast<vek::options*>(addnamed(e, 0, 1000));
        opt->setholdstart(0.125f);
        opt->settextname("Options");
        // The envelope modifies element 6000, the camera, which is added further down. Naming an
        // element before it exists is fine, since the name is only a number until calcpointers
        // looks it up.
        auto* env = static_cast<vek::envelope*>(addnamed(e, 1, 2000, 6000));
        env->settextname("Zoom");
        auto* med = static_cast<vek::media*>(addnamed(e, 3, 4000));
        med->setfilename("Host Video 1");
        auto* srf = static_cast<vek::surface*>(addnamed(e, 4, 5000));
        srf->setmedianame(4000);
        srf->setshine(0.5f);
        auto* cam = static_cast<vek::camera*>(addnamed(e, 5, 6000));
        cam->setfovy(33.0f);
        auto* lit = static_cast<vek::light*>(addnamed(e, 6, 7000, 0, 6000));
        lit->setspotcut(12.0f);
        addnamed(e, 7, 8000, 0, 6000);
        // This has to come last. It turns the names into pointers (envelope to camera, surface to
        // media, light and object to their parent camera) and can find only elements that are
        // already in the lists.
        e.calcpointers();
    }
};

TEST_F(effectfile, writtenchunksfollowthelistorder) {
    effect e;
    // The camera is added before the envelope, yet ENV1 is expected first: chunks come out by type
    // number, not in the order of adding. IMG1 is written to disk even though no icon was set,
    // while the flattened stream leaves it out.
    addnamed(e, 5, 6000);
    addnamed(e, 1, 2000, 6000);
    ASSERT_TRUE(e.write(file("a.vek").c_str()));
    EXPECT_EQ(readdiskchunks(file("a.vek")).ids,
              (std::vector<std::string>{"HED2", "IMG1", "ENV1", "CAM2"}));
    chunklist const flat = flattened([&](vekutil::file& f) { return e.writeflatten(f); });
    EXPECT_EQ(flat.ids, (std::vector<std::string>{"HED2", "ENV1", "CAM2"}));

    effect full;
    fill(full);
    ASSERT_TRUE(full.write(file("b.vek").c_str()));
    EXPECT_EQ(readdiskchunks(file("b.vek")).ids,
              (std::vector<std::string>{"HED2", "IMG1", "OPT2", "ENV1", "MED1", "SRF1", "CAM2",
                                        "LIT2", "OBJ1"}));
}

TEST_F(effectfile, headerchunkcarriesfourtextsbestpctandtransition) {
    effect e;
    e.setname("A");
    e.setbestpct(0.5f);
    vekutil::chunk c;
    e.writeheader(c);
    EXPECT_EQ(c.id, chunkid("HED2"));
    // The sum is name 4 + 1, description 4, bestpct 4, allow 4, further text 4, transition 1 and
    // four zero bytes, together 26. Each text is a 32-bit count followed by its characters, so an
    // empty one still takes four bytes.
    ASSERT_EQ(c.size, 26u);
    vektest::payload expected;
    expected.u32(1).u8('A').u32(0).f32(0.5f).u32(0).u32(0).u8(1).zeros(4);
    EXPECT_EQ(std::vector<unsigned char>(c.data, c.data + c.size), expected.content());

    effect f;
    f.setname("Wipe");
    f.setdesc("left");
    f.setallow("NOREV");
    f.settransition(false);
    f.writeheader(c);
    // The total is 38: name 8, description 8, bestpct 4, allow 9, further text 4, transition 1 and
    // four zero bytes. The first five add up to 33, which makes data[33] the transition byte.
    EXPECT_EQ(c.size, 9u + 9u + 10u + 5u + 5u);
    EXPECT_EQ(c.data[33], 0);
}

TEST_F(effectfile, roundtripkeepseveryelementwithitsnamesandlinks) {
    effect e;
    fill(e);
    ASSERT_TRUE(e.write(file("all.vek").c_str()));
    effect back;
    ASSERT_TRUE(back.read(file("all.vek").c_str()));
    EXPECT_TRUE(back == e);
    EXPECT_EQ(back.getdesc(), "Turns the page");
    EXPECT_FALSE(back.gettransition());
    auto* cam = dynamic_cast<vek::camera*>(back.getlistitem(5, 0));
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->getfovy(), 33.0f);
    // The casts to the concrete classes select their own comparison. The one in element covers the
    // head numbers and the two flags, and knows nothing of values such as the field of view.
    EXPECT_TRUE(*cam == *static_cast<vek::camera*>(e.getlistitem(5, 0)));
    EXPECT_TRUE(*static_cast<vek::light*>(back.getlistitem(6, 0)) ==
                *static_cast<vek::light*>(e.getlistitem(6, 0)));
    EXPECT_TRUE(*static_cast<vek::surface*>(back.getlistitem(4, 0)) ==
                *static_cast<vek::surface*>(e.getlistitem(4, 0)));
    EXPECT_TRUE(*static_cast<vek::media*>(back.getlistitem(3, 0)) ==
                *static_cast<vek::media*>(e.getlistitem(3, 0)));
    // The text name needs its own check, as element's comparison does not look at it.
    EXPECT_EQ(back.getlistitem(1, 0)->gettextname(), "Zoom");
    // The links are compared with elements of back, not of e: a read has to resolve names among
    // the elements it has just made, and it does so without the test calling calcpointers.
    EXPECT_EQ(back.getlistitem(1, 0)->getmodifyptr(), cam);
    EXPECT_EQ(back.getlistitem(6, 0)->getparentptr(), cam);
    EXPECT_EQ(static_cast<vek::surface*>(back.getlistitem(4, 0))->getmediaptr(),
              back.getlistitem(3, 0));
    EXPECT_EQ(back.getoptions(), back.getlistitem(0, 0));
    EXPECT_EQ(back.getoptions()->getholdstart(), 0.125f);

    // A flattened stream gives the same effect, without icon and defaults.
    vekutil::file out;
    out.create(nullptr, chunkid("FLAT"), 1);
    ASSERT_TRUE(e.writeflatten(out));
    std::vector<unsigned char> block(out.getmemptr(), out.getmemptr() + out.getmemsize());
    out.close();
    vekutil::file in;
    in.create(block.data(), chunkid("FLAT"), 0);
    effect flat;
    // The light already in the target must be gone after readflatten. The comparison with e is
    // expected to hold in spite of it, so the read has to begin by clearing the effect.
    addnamed(flat, 6, 7777);
    ASSERT_TRUE(flat.readflatten(in));
    EXPECT_TRUE(flat == e);
}

TEST_F(effectfile, theiconiswrittenandreadalone) {
    effect e;
    vekutil::image& icon = *e.geticon();
    icon.type = 1;
    icon.width = icon.bufwidth = 4;
    icon.height = icon.bufheight = 2;
    icon.rowalign = 1;
    ASSERT_TRUE(icon.createbuffer());
    // One marked byte shows that the pixel data itself is stored and read back, and not just the
    // dimensions.
    icon.buffer[5] = 77;
    addnamed(e, 5, 6000);
    ASSERT_TRUE(e.write(file("icon.vek").c_str()));

    effect other;
    // The target holds a light and the file a camera. After readicon the light must still be there
    // and the camera must not have arrived, which shows that the other chunks are passed over.
    addnamed(other, 6, 7000);
    ASSERT_TRUE(other.readicon(file("icon.vek").c_str()));
    EXPECT_EQ(other.geticon()->width, 4u);
    ASSERT_NE(other.geticon()->buffer, nullptr);
    EXPECT_EQ(other.geticon()->buffer[5], 77);
    EXPECT_EQ(other.getlistcount(6), 1u);
    EXPECT_EQ(other.getlistcount(5), 0u);
}

TEST_F(effectfile, readiconwithouticonchangesnothing) {
    vekutil::chunk header;
    effect source;
    source.setname("X");
    source.writeheader(header);
    writechunks(file("noicon.vek"), {header});
    effect e;
    e.setname("Kept");
    // A file that opens properly but holds no IMG1 chunk counts as success. The return value
    // therefore does not tell whether an icon was found; the buffer does.
    ASSERT_TRUE(e.readicon(file("noicon.vek").c_str()));
    EXPECT_EQ(e.getname(), "Kept");
    EXPECT_EQ(e.geticon()->buffer, nullptr);
}

TEST_F(effectfile, oldheaderisreadbyreadheaderandleavestransition) {
    vektest::payload old;
    // The old layout holds name, description, bestpct, allow and further text, and ends there
    // without a transition byte. That is why reading it cannot change the transition.
    old.u32(4).u8('O').u8('l').u8('d').u8('!').u32(1).u8('d').f32(0.25f).u32(5);
    for (char ch : std::string("NOREV")) {
        old.u8(std::uint8_t(ch));
    }
    old.u32(0);
    effect writer;
    addnamed(writer, 5, 6000);
    vekutil::chunk cam;
    writer.getlistitem(5, 0)->write(cam);
    // The camera chunk stands before the header on purpose: readheader has to pass over other
    // chunks until it meets a header, and must not turn them into elements.
    writechunks(file("old.vek"), {cam, old.chunk(chunkid("HED1"))});

    effect e;
    // A new effect has transition set to true, so it is switched off first. Otherwise a reader
    // that wrongly reset it to true would go unnoticed.
    e.settransition(false);
    addnamed(e, 6, 7000);
    ASSERT_TRUE(e.readheader(file("old.vek").c_str()));
    EXPECT_EQ(e.getname(), "Old!");
    EXPECT_EQ(e.getdesc(), "d");
    EXPECT_EQ(e.getbestpct(), 0.25f);
    EXPECT_EQ(e.getallow(), "NOREV");
    EXPECT_FALSE(e.gettransition());
    EXPECT_EQ(e.getlistcount(6), 1u);
    EXPECT_EQ(e.getlistcount(5), 0u);

    // A full read starts from a new effect, so transition is true again.
    ASSERT_TRUE(e.read(file("old.vek").c_str()));
    EXPECT_TRUE(e.gettransition());
    EXPECT_EQ(e.getlistcount(6), 0u);
    EXPECT_EQ(e.getlistcount(5), 1u);
}

TEST_F(effectfile, readheaderalsotakesthenewheaderandstopsthere) {
    effect source;
    fill(source);
    ASSERT_TRUE(source.write(file("all.vek").c_str()));
    effect e;
    ASSERT_TRUE(e.readheader(file("all.vek").c_str()));
    EXPECT_EQ(e.getname(), "Page Turn");
    EXPECT_FALSE(e.gettransition());
    for (unsigned short t = 0; t < 8; ++t) {
        EXPECT_EQ(e.getlistcount(t), 0u) << t;
    }
}

TEST_F(effectfile, readoptionsaddsanoptionselementandignoresoldones) {
    effect source;
    fill(source);
    ASSERT_TRUE(source.write(file("all.vek").c_str()));
    effect e;
    // An options element is already present and linked. The one from the file is appended behind
    // it as item 1, and getoptions must go on returning item 0.
    addnamed(e, 0, 1999);
    e.calcpointers();
    ASSERT_TRUE(e.readoptions(file("all.vek").c_str()));
    ASSERT_EQ(e.getlistcount(0), 2u);
    EXPECT_EQ(e.getlistitem(0, 1)->getname(), 1000);
    EXPECT_EQ(e.getoptions(), e.getlistitem(0, 0));

    // The OPT1 chunk carries the name 1001, but readoptions passes it over. A full read makes an
    // element from it without taking its head, hence the expected name 0 further down.
    vekutil::chunk opt1 =
        vektest::payload().head(1001, 0.0f, 1.0f, 0, 0, "").chunk(chunkid("OPT1"));
    writechunks(file("old.vek"), {opt1});
    effect f;
    ASSERT_TRUE(f.readoptions(file("old.vek").c_str()));
    EXPECT_EQ(f.getlistcount(0), 0u);
    // A full read makes an options element of it, which keeps its defaults.
    ASSERT_TRUE(f.read(file("old.vek").c_str()));
    ASSERT_EQ(f.getlistcount(0), 1u);
    EXPECT_EQ(f.getlistitem(0, 0)->getname(), 0);
}

TEST_F(effectfile, unknownchunksandunmadepluginsareskipped) {
    // This chunk comes before any PLG1, so no plug-in id is pending and its unknown identifier is
    // ignored. PLG1 then announces an id for the unknown chunk that follows it. The light at the
    // end proves that reading continues past all of them.
    vekutil::chunk stray = vektest::payload().u32(7).chunk(chunkid("XYZ1"));
    vektest::payload plugid;
    plugid.u32(4).u8('N').u8('o').u8('n').u8('e').u8(0);
    vekutil::chunk plg = plugid.chunk(chunkid("PLG1"));
    vekutil::chunk plugchunk =
        vektest::payload().head(3000, 0.0f, 1.0f, 0, 0, "").chunk(chunkid("ABCD"));
    effect writer;
    addnamed(writer, 6, 7000);
    vekutil::chunk lit;
    writer.getlistitem(6, 0)->write(lit);
    // Without a render context the plug-in cannot be made; the pending id is cleared all the
    // same, so the second unknown chunk is ignored too.
    writechunks(file("plug.vek"), {stray, plg, plugchunk, plugchunk, lit});
    effect e;
    ASSERT_TRUE(e.read(file("plug.vek").c_str()));
    EXPECT_EQ(e.getlistcount(2), 0u);
    ASSERT_EQ(e.getlistcount(6), 1u);
    EXPECT_EQ(e.getlistitem(6, 0)->getname(), 7000);
}

TEST_F(effectfile, filesthatcannotbereadleaveaclearedeffect) {
    effect source;
    fill(source);
    ASSERT_TRUE(source.write(file("all.vek").c_str()));
    // The file is well formed but carries another magic, so it is refused for its type and not for
    // its content.
    writechunks(file("other.vek"), {}, chunkid("VEKO"));

    for (char const* name : {"missing.vek", "other.vek"}) {
        effect e;
        // The effect is filled first, so the checks below show that read clears its target even
        // when the file cannot be opened. readheader behaves differently on the same failure and
        // leaves the old name in place.
        fill(e);
        EXPECT_FALSE(e.read(file(name).c_str())) << name;
        EXPECT_EQ(e.getname(), "") << name;
        EXPECT_TRUE(e.gettransition()) << name;
        for (unsigned short t = 0; t < 8; ++t) {
            EXPECT_EQ(e.getlistcount(t), 0u) << name << t;
        }
        effect kept;
        kept.setname("Kept");
        EXPECT_FALSE(kept.readheader(file(name).c_str()));
        EXPECT_EQ(kept.getname(), "Kept");
    }
    // An empty stream has no chunks to apply and reads cleanly.
    writechunks(file("empty.vek"), {});
    effect e;
    EXPECT_TRUE(e.read(file("empty.vek").c_str()));
}

TEST_F(effectfile, atruncatedfilekeepsthechunksbeforethedamagelinked) {
    effect source;
    fill(source);
    ASSERT_TRUE(source.write(file("all.vek").c_str()));
    std::string bytes = temp.readfile("all.vek");
    chunklist const whole = readdiskchunks(file("all.vek"));
    // The cut below takes three bytes off the end, which damages the object only if its chunk is
    // the last. The later check that list 7 is empty depends on this.
    ASSERT_EQ(whole.ids.back(), "OBJ1");
    // Cut into the last chunk's payload.
    temp.writefile("cut.vek", bytes.substr(0, bytes.size() - 3));
    effect e;
    EXPECT_FALSE(e.read(file("cut.vek").c_str()));
    EXPECT_EQ(e.getname(), "Page Turn");
    EXPECT_EQ(e.getlistcount(7), 0u);
    ASSERT_EQ(e.getlistcount(6), 1u);
    // Although read has returned false, the pointers among the surviving elements are resolved. A
    // caller that ignores the result still gets a linked effect, just an incomplete one.
    EXPECT_EQ(e.getlistitem(6, 0)->getparentptr(), e.getlistitem(5, 0));
    EXPECT_EQ(e.getoptions(), e.getlistitem(0, 0));
}

TEST_F(effectfile, cutheaderpayloadstakeonlythefieldsthatarewhole) {
    effect source;
    source.setname("Name");
    source.setdesc("Desc");
    source.setbestpct(0.75f);
    source.setallow("NOREV");
    source.settransition(false);
    vekutil::chunk full;
    source.writeheader(full);
    // name 8, desc 8, bestpct 4, allow 9, further text 4, transition 1.
    unsigned long const ends[] = {8, 16, 20, 29, 33, 34};
    for (std::uint32_t n = 0; n <= full.size; ++n) {
        effect e;
        e.setname("old");
        e.setdesc("old");
        e.setallow("old");
        e.setbestpct(9.0f);
        vekutil::chunk c = vektest::cut(full, n);
        e.processchunk(c);
        EXPECT_EQ(e.getname(), n >= ends[0] ? "Name" : "old") << n;
        EXPECT_EQ(e.getdesc(), n >= ends[1] ? "Desc" : "old") << n;
        EXPECT_EQ(e.getbestpct(), n >= ends[2] ? 0.75f : 9.0f) << n;
        EXPECT_EQ(e.getallow(), n >= ends[3] ? "NOREV" : "old") << n;
        // The stored value is false and a new effect has true, so the flag stays true until byte
        // 34 is present.
        EXPECT_EQ(e.gettransition(), n < ends[5]) << n;
    }
    // A length that promises more than the chunk holds stops the header there.
    vekutil::chunk lying = vektest::payload().u32(0xFFFFFFF0u).u8('x').chunk(chunkid("HED2"));
    effect e;
    e.setname("old");
    e.processchunk(lying);
    EXPECT_EQ(e.getname(), "old");
    vekutil::chunk empty;
    empty.id = chunkid("HED2");
    e.processchunk(empty);
    EXPECT_EQ(e.getname(), "old");
}

TEST_F(effectfile, cutelementchunksinastreamreadwithoutfault) {
    effect source;
    fill(source);
    chunklist const flat = flattened([&](vekutil::file& f) { return source.writeflatten(f); });
    for (vekutil::chunk const& c : flat.chunks) {
        // Nothing is compared here: the test passes when no cut makes the reader or the linking
        // crash. calcpointers runs as well, because a half-read head can leave link names that
        // match no element.
        for (std::uint32_t n = 0; n < c.size; ++n) {
            effect e;
            vekutil::chunk part = vektest::cut(c, n);
            e.processchunk(part);
            e.calcpointers();
        }
    }
}

TEST_F(effectfile, flattenedstreamwithscriptslot) {
    effect e;
    addnamed(e, 6, 7000);
    ASSERT_TRUE(e.canpreviewRT());
    chunklist const with = flattened([&](vekutil::file& f) { return e.writeflatten2(f, true); });
    EXPECT_EQ(with.ids, (std::vector<std::string>{"SC3D", "HED2", "LIT2"}));
    vekutil::text script;
    ASSERT_TRUE(SC3D_BuildScript(&e, script, false, "{rtprodpath}"));
    // The chunk size equals the script length, so no terminating zero is stored. A reader has to
    // go by the size.
    ASSERT_EQ(with.sizes[0], script.length());
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(with.chunks[0].data), with.sizes[0]),
              std::string(script.cstring()));
    vekutil::chunk made;
    e.writesc3d(made);
    EXPECT_EQ(made.id, chunkid("SC3D"));
    chunklist const without =
        flattened([&](vekutil::file& f) { return e.writeflatten2(f, false); });
    EXPECT_EQ(without.ids, (std::vector<std::string>{"HED2", "LIT2"}));
    // The NOTRT keyword bars the real-time preview, so the script chunk is left out even though
    // the call asks for it.
    e.setallow("NOTRT");
    chunklist const barred = flattened([&](vekutil::file& f) { return e.writeflatten2(f, true); });
    EXPECT_EQ(barred.ids, (std::vector<std::string>{"HED2", "LIT2"}));

    // Asked directly, the effect the engine cannot preview gets the script that shows the
    // rendered picture.
    vekutil::chunk c;
    e.writesc3d(c);
    EXPECT_EQ(c.id, chunkid("SC3D"));
    std::string const fallback(reinterpret_cast<char const*>(c.data), c.size);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test for a prefix.
    EXPECT_EQ(fallback.rfind(";s3d\r\nLoad(Background,Plane,10)\r\nAttachBmp(", 0), 0u);
}

TEST_F(effectfile, writersrefuseastreamwithanerror) {
    effect e;
    vekutil::file f;
    f.create(file("missing.vek").c_str(), chunkid("VEKE"), 0);
    ASSERT_NE(f.geterror(), 0);
    EXPECT_FALSE(e.writeflatten(f));
    EXPECT_FALSE(e.writeflatten2(f, true));
    // The name leads inside blocker, which is an ordinary file and not a folder, so the effect
    // file cannot be created there.
    temp.writefile("blocker", "x");
    EXPECT_FALSE(e.write(file("blocker:inside.vek").c_str()));
}

TEST_F(effectfile, readflattendoesnotapplythedefaults) {
    vek::options stored(1234, 0.0f, 1.0f, 0, 0);
    stored.setholdstart(0.5f);
    vekutil::chunk c;
    stored.write(c);
    // The default options live in a file with the magic OPT2 that holds a single options chunk.
    // Its hold start of 0.5 differs from the 0.0 of the source element, so the value found after a
    // read tells which of the two won.
    writechunks(vektest::standardpath(temp.path() / "orgs" / "default.opt", false), {c},
                chunkid("OPT2"));
    effect source;
    addnamed(source, 0, 1000);
    ASSERT_TRUE(source.write(file("a.vek").c_str()));

    effect disk;
    ASSERT_TRUE(disk.read(file("a.vek").c_str()));
    EXPECT_EQ(disk.getoptions()->getholdstart(), 0.5f);

    vekutil::file out;
    out.create(nullptr, chunkid("FLAT"), 1);
    source.writeflatten(out);
    std::vector<unsigned char> block(out.getmemptr(), out.getmemptr() + out.getmemsize());
    out.close();
    vekutil::file in;
    in.create(block.data(), chunkid("FLAT"), 0);
    effect memory;
    ASSERT_TRUE(memory.readflatten(in));
    ASSERT_NE(memory.getoptions(), nullptr);
    EXPECT_EQ(memory.getoptions()->getholdstart(), 0.0f);
    EXPECT_EQ(memory.getoptions()->getname(), 1000);
}

} // namespace
