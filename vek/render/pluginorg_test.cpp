// Tests of the plug-in catalogue: the scan, the cache, lookups, element making and module loads.
#include "vek/render/pluginorg.h"

#include "tests/modules/calllog/calllog.h"
#include "tests/modules/effects/effects.h"
#include "tests/modules/engine/engine.h"
#include "tests/modules/loader/loader.h"
#include "tests/modules/twin/twin.h"
#include "tests/testsupport/productfolder.h"
#include "tests/testsupport/tempfolder.h"
#include "vek/render/plugin.h"
#include "vek/scene/media.h"
#include "vek/util/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using vektest::chunkstream;
using vekutil::text;
namespace calllog = vektest::calllog;
using names = std::vector<std::string>;

// The path is relative to the product folder that productfolder sets up. Tests look here to see
// whether a constructor wrote a cache, and plant their own bytes here before making a catalogue.
char const cache[] = "orgs/plugins.org";

// Gives a test a temporary product folder of its own and an empty call log. The catalogue's
// constructor does the scan or the cache read, so a test must install modules and plant any cache
// before it makes a pluginorg.
class pluginorgtest : public vektest::tempfoldertest {
  protected:
    vektest::productfolder product{temp};

    // The expected logs are compared whole, so lines left by an earlier test in the same process
    // would make them fail.
    void SetUp() override { calllog::clear(); }

    // Walks the positions from 0 up to the count, so a comparison with the result checks the
    // catalogue's order as well as its names.
    static names itemnames(vek::pluginorg const& org) {
        names found;
        for (unsigned long i = 0; i < org.getitemcount(); ++i) {
            found.push_back(org.getitemname(i).cstring());
        }
        return found;
    }

    // Ignores the result of the lookup: a failed one leaves desc as it was, so an unknown name
    // comes back as "none" and can be told from a plug-in with an empty description.
    static std::string descof(vek::pluginorg const& org, char const* name) {
        text desc("none");
        text filetypes;
        unsigned short type = 0;
        unsigned long mask = 0;
        org.getiteminfo(text(name), desc, type, mask, filetypes);
        return desc.cstring();
    }

    // The lines recording a module entering or leaving the process.
    static names moduleevents() {
        names found;
        for (std::string const& line : calllog::lines()) {
            // The endings drop the lines elements write, such as "object 2001 create", and keep
            // the order of the remaining ones.
            if (line.ends_with(" load") || line.ends_with(" unload")) {
                found.push_back(line);
            }
        }
        return found;
    }

    // Puts one module at each of three folder depths, the last with an upper-case extension.
    // Together they supply six plug-ins: one from the engine, two from the loader and three from
    // effects.
    void installall() const {
        product.addmodule(VEK_FIXTURE_ENGINE, "engine.dll");
        product.addmodule(VEK_FIXTURE_LOADER, "media/loader.dll");
        product.addmodule(VEK_FIXTURE_EFFECTS, "media/more/effects.DLL");
    }

    // An "OITM" record's data as the cache stores it.
    static std::string item(std::string const& name, std::string const& module, std::uint32_t index,
                            std::string const& desc, std::uint16_t type, std::uint32_t mask,
                            std::string const& filetypes) {
        // The fixed parts take 30 bytes: four string lengths and the index at 4 bytes each, 2 for
        // the type, 4 for the mask and 4 closing zeros. The characters of the four strings come on
        // top. The tests that check sizes or cut records rely on this layout.
        return chunkstream::stored(name) + chunkstream::stored(module) + chunkstream::u32(index) +
               chunkstream::stored(desc) + chunkstream::u16(type) + chunkstream::u32(mask) +
               chunkstream::stored(filetypes) + std::string(4, '\0');
    }

    // The module's path in the form the cache stores, not a path of the file system.
    std::string enginemodule() const {
        return vektest::productfolder::standard("plugins/engine.dll");
    }
};

TEST_F(pluginorgtest, ascanfindsthemodulesinsubfolderswritesthecacheandreleaseseveryload) {
    installall();
    {
        vek::pluginorg org;
        // The names come out sorted, whatever order the modules were scanned in: the loader's two
        // plug-ins stand first and last.
        EXPECT_EQ(itemnames(org), (names{"Test Anims", "Test Effect In Place", "Test Effect Last",
                                         "Test Effect Object", "Test Engine", "Test Pictures"}));
        EXPECT_TRUE(product.exists(cache));
        // The scan goes depth first in name order: engine.dll, then the media folder.
        EXPECT_EQ(moduleevents(), (names{"engine load", "loader load", "effects load"}));
    }
    // The loader supplies both the first and the last name, so it leaves last. The order is what
    // results from letting go of the entries one by one in name order, a module leaving with its
    // last entry; it is not the reverse of the loads.
    EXPECT_EQ(moduleevents(), (names{"engine load", "loader load", "effects load", "effects unload",
                                     "engine unload", "loader unload"}));

    // The first catalogue is gone but its cache file remains. With the log emptied, the last check
    // proves that names and descriptions come from that file with no module loaded.
    calllog::clear();
    vek::pluginorg fromcache;
    EXPECT_EQ(fromcache.getitemcount(), 6u);
    EXPECT_EQ(descof(fromcache, vektest::engine::name), vektest::engine::desc);
    EXPECT_TRUE(moduleevents().empty());
}

// Letter case in the extension does not matter. What fails is a shorter extension, a module
// extension that is not the last one, a bare "dll" without a dot, and a folder whose own name ends
// in ".dll".
TEST_F(pluginorgtest, modulesarethefileswithamoduleextension) {
    product.addmodule(VEK_FIXTURE_ENGINE, "Eng.Dll");
    product.addmodule(VEK_FIXTURE_LOADER, "ld.SO");
    product.addmodule(VEK_FIXTURE_EFFECTS, "fx.dl");
    product.addmodule(VEK_FIXTURE_TWIN, "tw.dll.bak");
    product.addmodule(VEK_FIXTURE_TWIN, "dll");
    product.addmodule(VEK_FIXTURE_TWIN, "folder.dll/inner.txt");
    vek::pluginorg org;
    EXPECT_EQ(itemnames(org), (names{"Test Anims", "Test Engine", "Test Pictures"}));
    // The twin module also supplies "Test Engine" with another description, so a wrongly accepted
    // twin file would add "Twin Only" above or could change the text here.
    EXPECT_EQ(descof(org, vektest::engine::name), vektest::engine::desc);
}

TEST_F(pluginorgtest, theplugininthemodulefoundlaterinthescanwins) {
    struct clash {
        char const* engine;
        char const* twin;
        char const* desc;
    };
    // Files and folders are sorted together by name at each level. In the third row folder "a"
    // comes before "b.dll", so the twin is found later and wins; in the fourth "b.dll" comes
    // before folder "c", so the engine wins. In the last row "a.dll" comes before folder "b"
    // inside "a".
    clash const cases[] = {
        {"a.dll", "b.dll", vektest::twin::enginedesc},
        {"b.dll", "a.dll", vektest::engine::desc},
        {"a/z.dll", "b.dll", vektest::twin::enginedesc},
        {"c/x.dll", "b.dll", vektest::engine::desc},
        {"a/b/c.dll", "a/a.dll", vektest::engine::desc},
    };
    for (clash const& c : cases) {
        // A new folder for each row makes the constructor scan; in a shared one it would read the
        // cache written for the row before.
        vektest::tempfolder folder;
        vektest::productfolder own(folder);
        own.addmodule(VEK_FIXTURE_ENGINE, c.engine);
        own.addmodule(VEK_FIXTURE_TWIN, c.twin);
        vek::pluginorg org;
        EXPECT_EQ(itemnames(org), (names{"Test Engine", "Twin Only"})) << c.engine;
        EXPECT_EQ(descof(org, vektest::engine::name), c.desc) << c.engine << " " << c.twin;
    }
}

TEST_F(pluginorgtest, modulesthatlackanentrypointaddnothingandarereleasedatonce) {
    product.addmodule(VEK_FIXTURE_NOENTRIES, "noentries.dll");
    product.addmodule(VEK_FIXTURE_BROKEN, "broken.dll");
    product.writefile("plugins/notamodule.dll", "not a module");
    // The name sorts after the three bad files, so finding this engine shows that the scan went on
    // past them.
    product.addmodule(VEK_FIXTURE_ENGINE, "zengine.dll");
    vek::pluginorg org;
    EXPECT_EQ(itemnames(org), (names{"Test Engine"}));
    // The unload stands before the engine's load, so the module is let go during the scan and not
    // when the catalogue ends. The broken file and the text file log nothing.
    EXPECT_EQ(moduleevents(), (names{"noentries load", "noentries unload", "engine load"}));
}

// Covers a product folder without "plugins" and one where it exists but holds nothing.
TEST_F(pluginorgtest, anemptyormissingpluginfolderleavesanemptycatalogue) {
    for (bool makefolder : {false, true}) {
        vektest::tempfolder folder;
        vektest::productfolder own(folder);
        if (makefolder) {
            own.makefolder("plugins");
        }
        vek::pluginorg org;
        EXPECT_EQ(org.getitemcount(), 0u);
        // A cache is written even with no entries. A later catalogue reads that file and stays
        // empty, even if modules have been added since, until the file is removed.
        EXPECT_TRUE(own.exists(cache));
    }
}

TEST_F(pluginorgtest, lookupsbypositionandbyname) {
    installall();
    vek::pluginorg org;
    text name("n"), desc("d"), filetypes("f");
    unsigned short type = 7;
    unsigned long mask = 9;
    // Position 4 is "Test Engine": in sorted order the loader's "Test Anims" and the three effects
    // take 0 to 3. The odd starting values show that all five outputs are written.
    ASSERT_TRUE(org.getiteminfo(4, name, desc, type, mask, filetypes));
    EXPECT_STREQ(name.cstring(), vektest::engine::name);
    EXPECT_STREQ(desc.cstring(), vektest::engine::desc);
    EXPECT_EQ(type, vektest::engine::type);
    EXPECT_EQ(mask, vektest::engine::mask);
    EXPECT_STREQ(filetypes.cstring(), vektest::engine::filetypes);

    ASSERT_TRUE(org.getiteminfo(text(vektest::effects::lastname), desc, type, mask, filetypes));
    EXPECT_EQ(type, vektest::effects::type);
    EXPECT_EQ(mask, 0x12u);
    EXPECT_STREQ(filetypes.cstring(), "");

    name = "n";
    desc = "d";
    filetypes = "f";
    type = 7;
    mask = 9;
    // The count itself is the first position out of range. This and the two failed lookups by name
    // must leave the outputs untouched, which the values set just above make visible.
    EXPECT_FALSE(org.getiteminfo(org.getitemcount(), name, desc, type, mask, filetypes));
    // Names are matched with their letter case, unlike file extensions in findplugin.
    EXPECT_FALSE(org.getiteminfo(text("test engine"), desc, type, mask, filetypes));
    EXPECT_FALSE(org.getiteminfo(text(""), desc, type, mask, filetypes));
    EXPECT_STREQ(name.cstring(), "n");
    EXPECT_STREQ(desc.cstring(), "d");
    EXPECT_STREQ(filetypes.cstring(), "f");
    EXPECT_EQ(type, 7);
    EXPECT_EQ(mask, 9u);
    // Compares addresses: the result must be the shared blank text itself, not just some empty
    // text. The largest unsigned long is tried as well, because a range check that added one to
    // the position would wrap to 0 and accept it.
    EXPECT_EQ(&org.getitemname(org.getitemcount()), &vekutil::blank_text);
    EXPECT_EQ(&org.getitemname(~0ul), &vekutil::blank_text);
}

TEST_F(pluginorgtest, findpluginmatchesthetypeandasubstringofthelowercasedextension) {
    installall();
    vek::pluginorg org;
    struct search {
        unsigned short type;
        char const* extension;
        char const* found;
    };
    // The search text is looked for anywhere in the stored file types, so "a" is enough and "t p"
    // matches across the space in "tst pic". The type must match too: "tga" gives the loader for
    // 2, the engine for 1 and nothing for 0. An empty extension finds nothing, although an empty
    // string is part of any string.
    search const cases[] = {
        {2, "TGA", vektest::loader::animsname},
        {2, "tga", vektest::loader::animsname},
        {2, "a", vektest::loader::animsname},
        {2, "PIC", vektest::loader::picturesname},
        {2, "t p", vektest::loader::picturesname},
        {2, "tst pic", vektest::loader::picturesname},
        {1, "tga", vektest::engine::name},
        {2, "bmp", ""},
        {2, "", ""},
        {3, "", ""},
        {0, "tga", ""},
    };
    for (search const& c : cases) {
        EXPECT_STREQ(org.findplugin(c.type, text(c.extension)).cstring(), c.found)
            << c.type << " " << c.extension;
    }
    EXPECT_EQ(&org.findplugin(2, text("bmp")), &vekutil::blank_text);
}

TEST_F(pluginorgtest, newelementmakesanelementofthenamedpluginwithitsheadandplugid) {
    installall();
    product.addmodule(VEK_FIXTURE_TWIN, "twin.dll");
    vek::pluginorg org;
    // The scan's loads are logged by now and still held, so making the element should add its
    // create line and no load.
    calllog::clear();
    std::unique_ptr<vek::element> made(
        org.newelement(text(vektest::effects::objectname), 2001, 0.25f, 0.75f, 7001, 7002));
    ASSERT_NE(made, nullptr);
    auto* effect = static_cast<vek::plugin*>(made.get());
    EXPECT_EQ(made->getelementtype(), 2);
    EXPECT_STREQ(effect->getplugid().cstring(), vektest::effects::objectname);
    EXPECT_STREQ(effect->getplugname().cstring(), vektest::effects::objectname);
    EXPECT_EQ(effect->getrenderpoint(), vek::renderpointobject);
    EXPECT_EQ(made->getname(), 2001);
    // 0.25 and 0.75 are exact in binary, so comparing floats with == is sound here.
    EXPECT_EQ(made->getstart(), 0.25f);
    EXPECT_EQ(made->getend(), 0.75f);
    EXPECT_EQ(made->getmodify(), 7001);
    EXPECT_EQ(made->getparent(), 7002);
    EXPECT_EQ(calllog::lines(), names{"object 2001 create"});

    EXPECT_EQ(org.newelement(text("No Such Plug-in"), 1, 0, 1, 0, 0), nullptr);
    EXPECT_EQ(org.newelement(text(""), 1, 0, 1, 0, 0), nullptr);
    // "Twin Only" is in the catalogue, as the twin module is installed, yet no element comes of
    // it. A caller must expect null even for a name that getitemname returned.
    EXPECT_EQ(org.newelement(text(vektest::twin::onlyname), 1, 0, 1, 0, 0), nullptr);
    // Deleting the element runs its destructor in the effects module, so it has to happen while
    // org still holds that module.
    made.reset();
    EXPECT_EQ(calllog::lines(), (names{"object 2001 create", "object 2001 destroy"}));
}

TEST_F(pluginorgtest, anentryreadfromthecacheloadsitsmoduleonlytomakeanelement) {
    installall();
    { vek::pluginorg scan; }
    calllog::clear();
    {
        // Declared before the elements on purpose: locals are destroyed in reverse order, so the
        // elements' destructors run while their module is still loaded.
        vek::pluginorg org;
        EXPECT_TRUE(moduleevents().empty());
        std::unique_ptr<vek::element> first(
            org.newelement(text(vektest::effects::lastname), 3001, 0, 1, 0, 0));
        std::unique_ptr<vek::element> second(
            org.newelement(text(vektest::effects::lastname), 3002, 0, 1, 0, 0));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_STREQ(static_cast<vek::plugin*>(first.get())->getplugid().cstring(),
                     vektest::effects::lastname);
        // The first newelement brings the module in and the second uses the same load, so one load
        // line stands before both creates.
        EXPECT_EQ(calllog::lines(),
                  (names{"effects load", "last 3001 create", "last 3002 create"}));
        // The elements outlive nothing of their module: they go before the catalogue.
    }
    // One unload answers the one load, though two elements were made from the module.
    EXPECT_EQ(moduleevents(), (names{"effects load", "effects unload"}));
}

TEST_F(pluginorgtest, eachcatalogueundoesitsownloadsexactlyonce) {
    installall();
    auto scanned = std::make_unique<vek::pluginorg>();
    // Reads the cache that the first catalogue has just written, so it holds no module until the
    // newelement below loads the engine.
    auto cached = std::make_unique<vek::pluginorg>();
    std::unique_ptr<vek::element> engine(
        cached->newelement(text(vektest::engine::name), 1, 0, 1, 0, 0));
    ASSERT_NE(engine, nullptr);
    calllog::clear();
    scanned.reset();
    // The second catalogue's load keeps the engine in; the loader and effects leave.
    EXPECT_EQ(moduleevents(), (names{"effects unload", "loader unload"}));
    // Calls into the engine module after the catalogue that scanned it is gone, which works only
    // while the second catalogue's own load keeps it in the process.
    EXPECT_TRUE(engine->beginsequence(nullptr));
    engine.reset();
    cached.reset();
    // The log was cleared before the first catalogue went, so one line here covers both releases.
    EXPECT_EQ(calllog::count("engine unload"), 1u);
}

TEST_F(pluginorgtest, rereadtakesonlythenewdescriptionandreleasesitsloads) {
    installall();
    std::string const loadermodule = vektest::productfolder::standard("plugins/media/loader.dll");
    // The planted records differ from what the modules report in description, type, mask or file
    // types, so it shows which fields reread replaces. "Gone" names a module that is not
    // installed.
    product.writefile(
        cache,
        chunkstream("PLOG")
            .add("OTIM", std::string(12, '\0'))
            .add("OITM", item(vektest::engine::name, enginemodule(), 0, "old", 9, 5, "old types"))
            .add("OITM",
                 item(vektest::loader::picturesname, loadermodule, 0, "old too", 2, 0, "pic"))
            .add("OITM", item("Gone", "{prodpath}:plugins:gone.dll", 0, "stays", 1, 0, ""))
            .content());
    vek::pluginorg org;
    // Loads the engine before the log is cleared, so reread meets one module already in and one
    // not.
    std::unique_ptr<vek::element> engine(
        org.newelement(text(vektest::engine::name), 1, 0, 1, 0, 0));
    ASSERT_NE(engine, nullptr);
    calllog::clear();
    org.reread();
    EXPECT_EQ(descof(org, vektest::engine::name), vektest::engine::desc);
    EXPECT_EQ(descof(org, vektest::loader::picturesname), "Numbered test pictures");
    // The entry of a module that cannot be loaded is kept with its old description, not dropped.
    EXPECT_EQ(descof(org, "Gone"), "stays");
    text desc, filetypes;
    unsigned short type = 0;
    unsigned long mask = 0;
    ASSERT_TRUE(org.getiteminfo(text(vektest::engine::name), desc, type, mask, filetypes));
    // Type, mask and file types still hold the planted 9, 5 and "old types": reread leaves them
    // alone, though the module reports others.
    EXPECT_EQ(type, 9);
    EXPECT_EQ(mask, 5u);
    EXPECT_STREQ(filetypes.cstring(), "old types");
    // The engine stays loaded for its element; the loader is loaded for reread only.
    EXPECT_EQ(moduleevents(), (names{"loader load", "loader unload"}));
    EXPECT_TRUE(engine->endsequence(nullptr));
}

TEST_F(pluginorgtest, thecachefileholdsthestampandoneitemperentryinmaporder) {
    product.addmodule(VEK_FIXTURE_ENGINE, "engine.dll");
    { vek::pluginorg org; }
    std::string const file = product.readfile(cache);
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(file.substr(0, 4), "PLOG");
    auto const found = vektest::records(file);
    // One record for the stamp and one for the engine's single plug-in; the indexing below relies
    // on this count.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].id, "OTIM");
    EXPECT_EQ(found[0].data, std::string(12, '\0'));
    EXPECT_EQ(found[1].id, "OITM");
    std::string const module = enginemodule();
    std::string const expected =
        item(vektest::engine::name, module, 0, vektest::engine::desc, vektest::engine::type,
             vektest::engine::mask, vektest::engine::filetypes);
    // The 4 * 5 is the four string lengths and the index; the 10 is the type's 2 bytes, the mask's
    // 4 and the 4 closing zeros.
    EXPECT_EQ(found[1].size, std::strlen(vektest::engine::name) + module.size() +
                                 std::strlen(vektest::engine::desc) +
                                 std::strlen(vektest::engine::filetypes) + std::size_t{4} * 5 + 10);
    EXPECT_EQ(found[1].data, expected);
    // The magic is 4 bytes and each record head 8, an id and a size, so nothing may lie between
    // the records or after the last.
    EXPECT_EQ(file.size(), 4 + 8 + 12 + 8 + expected.size());
}

TEST_F(pluginorgtest, acacheisreadasitstandswithoutlookingatthedisk) {
    installall();
    // The stamp is not zero and the one entry matches no installed module, yet neither leads to a
    // new scan. The stated size of 32 is the 30 fixed bytes plus "A" and "M".
    product.writefile(
        cache, chunkstream("PLOG")
                   .add("OTIM", chunkstream::u16(1) + chunkstream::u16(2) + std::string(8, '\0'))
                   .add("OITM", 32, item("A", "M", 0, "", 0, 0, ""))
                   .content());
    vek::pluginorg org;
    EXPECT_EQ(itemnames(org), names{"A"});
    // The module is first sought when an element is wanted; "M" cannot be loaded, so the result is
    // null while the entry stays listed.
    EXPECT_EQ(org.newelement(text("A"), 1, 0, 1, 0, 0), nullptr);
    EXPECT_TRUE(moduleevents().empty());
}

// Damaged or foreign caches: never a read outside a record, and a scan only when the file
// cannot be opened as a "PLOG" stream.
TEST_F(pluginorgtest, damagedcaches) {
    std::string const good = item("Good", "{prodpath}:plugins:engine.dll", 0, "g", 1, 0, "");
    std::string const later = item("Later", "{prodpath}:plugins:engine.dll", 0, "l", 1, 0, "");
    std::string const valid = chunkstream("PLOG")
                                  .add("OTIM", std::string(12, '\0'))
                                  .add("OITM", good)
                                  .add("OITM", later)
                                  .content();
    std::string lengthpastend = good;
    // Replaces the length of the name, the record's first field. The value is so near the 32-bit
    // limit that adding 16 or more wraps round, so a bounds check done in 32-bit sums could be
    // fooled.
    lengthpastend.replace(0, 4, chunkstream::u32(0xFFFFFFF0u));
    // The last 8 bytes of good are the zero length of its empty file types and the closing zeros.
    // They give way to a length of 99 with nothing behind it.
    std::string filetypespastend = good.substr(0, good.size() - 8) + chunkstream::u32(99);
    // Not a plug-in name but a mark for the rows in which the cache is refused and the folder
    // scanned instead.
    std::string const scanned = "scan";
    struct damage {
        char const* what;
        std::string bytes;
        names expected;
    };
    // A bad record is dropped whole and reading goes on when the next head can still be found, so
    // "Later" survives a bad length inside the record before it. The cut at size - later.size() -
    // 5 leaves 3 of the 8 head bytes. Of the short records, 3 bytes end inside the name's length,
    // 9 end one byte into the module's length, and size - 9 lacks the last byte of the mask. The
    // magic alone is a valid, empty cache.
    damage const cases[] = {
        {"valid", valid, {"Good", "Later"}},
        {"cut inside the second record", valid.substr(0, valid.size() - 10), {"Good"}},
        {"cut inside a record head", valid.substr(0, valid.size() - later.size() - 5), {"Good"}},
        {"magic only", "PLOG", {}},
        {"name length past the record",
         chunkstream("PLOG").add("OITM", lengthpastend).add("OITM", later).content(),
         {"Later"}},
        {"file types past the record",
         chunkstream("PLOG").add("OITM", filetypespastend).add("OITM", later).content(),
         {"Later"}},
        {"record size past the file",
         chunkstream("PLOG").add("OITM", later).add("OITM", 0x7FFFFFFF, good).content(),
         {"Later"}},
        {"records cut to every field",
         chunkstream("PLOG")
             .add("OITM", good.substr(0, 3))
             .add("OITM", good.substr(0, 9))
             .add("OITM", good.substr(0, good.size() - 9))
             .add("OITM", "")
             .add("OTIM", "")
             .add("OTIM", "\x01")
             .content(),
         {}},
        {"other records and a repeated name",
         chunkstream("PLOG").add("XXXX", "junk").add("OITM", later).add("OITM", later).content(),
         {"Later"}},
        {"another magic", chunkstream("EFOG").add("OITM", good).content(), {scanned}},
        {"an empty file", "", {scanned}},
        {"half a magic", "PL", {scanned}},
    };
    for (damage const& c : cases) {
        vektest::tempfolder folder;
        vektest::productfolder own(folder);
        // Installed for every row, so an unwanted scan would show up as "Test Engine", a name no
        // planted record uses.
        own.addmodule(VEK_FIXTURE_ENGINE, "engine.dll");
        own.writefile(cache, c.bytes);
        vek::pluginorg org;
        if (c.expected == names{scanned}) {
            EXPECT_EQ(itemnames(org), names{vektest::engine::name}) << c.what;
            // After a scan the refused file has been replaced by a proper cache.
            EXPECT_EQ(own.readfile(cache).substr(0, 4), "PLOG") << c.what;
        } else {
            EXPECT_EQ(itemnames(org), c.expected) << c.what;
            // A cache that was accepted is not rewritten, so damage in it stays on disk byte for
            // byte.
            EXPECT_EQ(own.readfile(cache), c.bytes) << c.what;
        }
    }
}

TEST_F(pluginorgtest, acachethatcannotbewrittenleavesthecatalogueinmemory) {
    product.addmodule(VEK_FIXTURE_ENGINE, "engine.dll");
    // A plain file named "orgs" stands where the cache's folder belongs, so the cache cannot be
    // created; the scan's result must be usable all the same.
    product.writefile("orgs", "a file where the folder should be");
    vek::pluginorg org;
    EXPECT_EQ(itemnames(org), names{vektest::engine::name});
    EXPECT_FALSE(product.exists(cache));
}

TEST_F(pluginorgtest, aloadermadebythecataloguefillsthepictureofitsmedia) {
    installall();
    product.writefile("pics/clip.tst", "any bytes");
    vek::pluginorg org;
    vek::media source(3001, 0.0f, 1.0f, 0, 0);
    source.setfilename(text(vektest::productfolder::standard("pics/clip.tst").c_str()));
    // Chains the two lookups as an application would: extension to plug-in name, then name to
    // element. The 3001 is the media's number, but passing it does not link the two; that takes
    // setmodifyptr below.
    std::unique_ptr<vek::element> made(
        org.newelement(org.findplugin(vek::plugtypeloader, text("TST")), 2001, 0, 1, 3001, 0));
    ASSERT_NE(made, nullptr);
    auto* loader = static_cast<vek::plugin*>(made.get());
    EXPECT_FALSE(loader->beginsequence(nullptr)); // no media linked yet
    loader->setmodifyptr(&source);
    ASSERT_TRUE(loader->beginsequence(nullptr));
    // The loader writes rate, scale and length into the media's own time when the sequence begins.
    EXPECT_EQ(source.gettime().rate, vektest::loader::rate);
    EXPECT_EQ(source.gettime().scale, vektest::loader::scale);
    EXPECT_EQ(source.gettime().length, vektest::loader::length);
    // Works on a copy with just the position changed, so the rate, scale and length the loader set
    // go back as they were.
    vek::time clock = source.gettime();
    clock.position = 1250;
    source.settime(clock);
    EXPECT_TRUE(loader->render(nullptr));
    // The picture is read from the media, not from the loader, which draws into the image of the
    // element it modifies.
    vekutil::image const& picture = *source.getimage();
    ASSERT_NE(picture.buffer, nullptr);
    EXPECT_EQ(picture.width, vektest::loader::width);
    EXPECT_EQ(picture.height, vektest::loader::height);
    EXPECT_EQ(picture.type, vektest::loader::pixeltype);
    for (unsigned y = 0; y < picture.height; ++y) {
        for (unsigned x = 0; x < picture.width; ++x) {
            std::uint8_t expected[4];
            vektest::loader::expectedpixel(1250, x, y, expected);
            EXPECT_EQ(std::memcmp(picture.pixaddress(x, y), expected, 4), 0) << x << " " << y;
        }
    }
    // A literal value, so the picture check does not rest wholly on expectedpixel, which comes
    // from the loader module's own header.
    EXPECT_EQ(picture.pixaddress(0, 0)[0], 12);
    EXPECT_TRUE(loader->endsequence(nullptr));
    // After endsequence the loader refuses to render until a new sequence begins, and the log
    // below has no line for this call.
    EXPECT_FALSE(loader->render(nullptr));
    std::string const file = vektest::productfolder::standard("pics/clip.tst");
    // The refused first beginsequence is logged with "nomedia". There is no destroy line, as the
    // element is still alive here.
    EXPECT_EQ(calllog::lineswith("pictures"),
              (names{"pictures 2001 create", "pictures 2001 beginsequence nomedia",
                     "pictures 2001 beginsequence " + file, "pictures 2001 render 1250",
                     "pictures 2001 endsequence"}));
}

TEST_F(pluginorgtest, effectelementsmadebythecataloguekeeptheirchunkandchannels) {
    installall();
    vek::pluginorg org;
    struct effectcase {
        char const* name;
        unsigned short renderpoint;
        std::uint32_t chunkid;
    };
    effectcase const cases[] = {
        {vektest::effects::inplacename, vek::renderpointinplace, vekutil::chunkid("TFX0")},
        {vektest::effects::objectname, vek::renderpointobject, vekutil::chunkid("TFX1")},
        {vektest::effects::lastname, vek::renderpointlast, vekutil::chunkid("TFX2")},
    };
    // Writes an element to a chunk and reads that into a second one from the same plug-in, so both
    // directions and the effect's chunk id are checked together.
    for (effectcase const& c : cases) {
        std::unique_ptr<vek::element> made(
            org.newelement(text(c.name), 2001, 0.25f, 0.5f, 7001, 0));
        ASSERT_NE(made, nullptr) << c.name;
        auto* effect = static_cast<vek::plugin*>(made.get());
        EXPECT_EQ(effect->getrenderpoint(), c.renderpoint);
        float amount = 0.75f;
        made->set(vektest::effects::amountchannel, &amount);
        made->settextname(text("Bend"));
        vekutil::chunk stored;
        made->write(stored);
        EXPECT_EQ(stored.id, c.chunkid);
        // The exact size is checked because a change made alike in write and read would pass the
        // round trip yet no longer fit chunks stored before.
        EXPECT_EQ(stored.size, 18u + 4 + 4);

        // Made with zeros throughout, so the values checked below can come only from the chunk.
        std::unique_ptr<vek::element> back(org.newelement(text(c.name), 0, 0, 0, 0, 0));
        back->read(stored);
        float read = 0.0f;
        back->get(vektest::effects::amountchannel, &read);
        EXPECT_EQ(read, 0.75f);
        EXPECT_EQ(back->getname(), 2001);
        EXPECT_EQ(back->getstart(), 0.25f);
        EXPECT_EQ(back->getmodify(), 7001);
        EXPECT_STREQ(back->gettextname().cstring(), "Bend");
        float start = 0.0f;
        // Channel 1002 gives the start time, so the value read back is reached through get as well
        // as through getstart.
        back->get(1002, &start);
        EXPECT_EQ(start, 0.25f);
    }
}

} // namespace
