// Tests of the effect catalogue: the scan of the effect folders, the cache file and lookups.
#include "vek/render/effectorg.h"

#include "tests/testsupport/productfolder.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using vektest::chunkstream;
using vekutil::text;
using names = std::vector<std::string>;

// Builds small effect trees in a temporary product folder, opens catalogues on them and compares
// the groups, items, file paths and cache bytes with values put together by hand. The record
// helpers of the fixture spell out the cache format independently of the catalogue, so a change of
// the format shows up as a failed comparison. Whether a catalogue scans or reads its cache depends
// on last-write times. Tests that rely on that choice therefore write their effect files first,
// then call settimes, then open the catalogue. Any write into the tree after settimes moves the
// times again.
char const cache[] = "orgs/effects.org";

// An effect file of a header chunk alone, as the effect writer stores it.
std::string effectfile(std::string const& name) {
    // The name is the only field that varies; the others hold fixed neutral values, with empty
    // texts stored as a length and no characters.
    std::string const header = chunkstream::stored(name) + chunkstream::stored("") +
                               chunkstream::f32(0.5f) + chunkstream::stored("") +
                               chunkstream::stored("") + std::string(1, '\1');
    // The declared size counts the four zero bytes added to the data, so the chunk is whole.
    // Passing a size apart from the data also lets other tests declare more than they store.
    return chunkstream("VEKE")
        .add("HED2", std::uint32_t(header.size() + 4), header + std::string(4, '\0'))
        .content();
}

class effectorgtest : public vektest::tempfoldertest {
  protected:
    vektest::productfolder product{temp};

    void addeffect(std::string const& relative) const {
        // The header's name is the whole relative path, for example "3D/Cube.vek". A catalogue
        // that answers "Cube" must therefore have taken the name from the file and not from the
        // header.
        product.writefile("effects/" + relative, effectfile(relative));
    }

    // Copies the names into strings of their own, so the list stays usable after the catalogue is
    // rebuilt or destroyed.
    static names groups(vek::effectorg const& org) {
        names found;
        for (unsigned long i = 0; i < org.getgroupcount(); ++i) {
            found.push_back(org.getgroupname(i).cstring());
        }
        return found;
    }

    // An unknown group has the count 0 and gives the same empty list as a group without effects;
    // only groups() tells the two apart.
    static names items(vek::effectorg const& org, char const* group) {
        names found;
        for (unsigned long i = 0; i < org.getitemcount(text(group)); ++i) {
            found.push_back(org.getitemname(text(group), i).cstring());
        }
        return found;
    }

    // An empty string means that no group has the item, since the lookup then answers the blank
    // text.
    static std::string fileof(vek::effectorg const& org, char const* item) {
        return org.getfilename(text(item)).cstring();
    }

    // Gives the effects folder, its group folders and their effect files the last-write time
    // 2021-03-04 05:06:07 UTC plus `later` seconds, so that tests set the times they compare.
    void settimes(int later = 0) const {
        namespace fs = std::filesystem;
        using namespace std::chrono;
        // File times are counted on file_clock, so the UTC calendar time has to be converted
        // before it can be set.
        auto const when = file_clock::from_sys(sys_days{year{2021} / 3 / 4} + hours{5} +
                                               minutes{6} + seconds{7 + later});
        fs::path const effects = product.native("effects");
        // The walk yields the group folders as well as the files, and both count towards the
        // newest time.
        for (auto const& entry : fs::recursive_directory_iterator(effects)) {
            fs::last_write_time(entry.path(), when);
        }
        // The walk does not yield its own root, so the effects folder is set separately; otherwise
        // it would keep the time of its last real change, which is later than 2021 and would
        // decide the stamp.
        fs::last_write_time(effects, when);
    }
    // The stamp record of that time.
    static std::string stamprecord(int later = 0) {
        std::string record;
        // Six 16-bit numbers make 12 bytes. The offset goes into the seconds without a carry, so
        // later must stay at 52 or below to match settimes; 30 gives 37.
        for (int value : {2021, 3, 4, 5, 6, 7 + later}) {
            record += chunkstream::u16(std::uint16_t(value));
        }
        return record;
    }

    // Item name, file path and two zero bytes, each text preceded by its four-byte length.
    static std::string itemrecord(std::string const& item, std::string const& file) {
        return chunkstream::stored(item) + chunkstream::stored(file) + std::string(2, '\0');
    }
    static std::string grouprecord(std::string const& group) {
        return chunkstream::stored(group) + std::string(1, '\0');
    }
};

// The tree holds one case of each kind: an effect in a group, a file of another type beside it, a
// group without effects, which is still listed, and an effect outside any group, which is not
// found.
TEST_F(effectorgtest, groupsarethefoldersanditemstheeffectfilesinthem) {
    addeffect("3D/Cube.vek");
    product.writefile("effects/3D/Cube.txt", "not an effect");
    product.makefolder("effects/Wipes");
    product.writefile("effects/loose.vek", effectfile("loose"));
    vek::effectorg org;
    EXPECT_EQ(groups(org), (names{"3D", "Wipes"}));
    EXPECT_EQ(items(org, "3D"), names{"Cube"});
    EXPECT_EQ(items(org, "Wipes"), names{});
    EXPECT_EQ(fileof(org, "Cube"), "{prodpath}:effects:3D:Cube.vek");
    EXPECT_EQ(fileof(org, "loose"), "");
    EXPECT_TRUE(product.exists(cache));
}

// The extension matches in either case (Upper.VEK) but only as a whole (not .vekx), and a folder
// with a matching name is no item.
TEST_F(effectorgtest, onlyeffectfileswithareadableheaderareitems) {
    addeffect("G/Good.vek");
    addeffect("G/Upper.VEK");
    product.writefile("effects/G/Empty.vek", "");
    product.writefile("effects/G/Foreign.vek", chunkstream("VEKO").add("HED2", "x").content());
    // The chunk announces 1000 bytes and only five follow, so reading the file fails even though
    // its magic is right.
    product.writefile("effects/G/Damaged.vek",
                      chunkstream("VEKE").add("IMG1", 1000, "short").content());
    product.writefile("effects/G/Headless.vek", chunkstream("VEKE").add("ENV1", "xx").content());
    product.makefolder("effects/G/Folder.vek");
    product.writefile("effects/G/Other.vekx", effectfile("x"));
    vek::effectorg org;
    // A file without a header chunk still reads cleanly, as the effect reader sees it.
    EXPECT_EQ(items(org, "G"), (names{"Good", "Headless", "Upper"}));
}

// The extensions differ only in case, so both files have the base name Cube and compete for one
// item. The test needs a file system that keeps the two names apart.
TEST_F(effectorgtest, alaterfilewiththesamebasenamereplacesanearlierone) {
    addeffect("G/Cube.VEK");
    addeffect("G/Cube.vek");
    vek::effectorg org;
    EXPECT_EQ(items(org, "G"), names{"Cube"});
    EXPECT_EQ(fileof(org, "Cube"), "{prodpath}:effects:G:Cube.vek");
}

// There are two groups, A and B, and B holds Only and Same, so index 2 is the first one out of
// range in both lookups. Addresses are compared because the promise is a reference to blank_text
// itself, not just some empty text. The lower-case "b" and "same" check that lookups respect case.
TEST_F(effectorgtest, lookupsoutsidethecatalogue) {
    addeffect("A/Same.vek");
    addeffect("B/Same.vek");
    addeffect("B/Only.vek");
    vek::effectorg org;
    EXPECT_EQ(fileof(org, "Same"), "{prodpath}:effects:A:Same.vek");
    EXPECT_EQ(fileof(org, "Only"), "{prodpath}:effects:B:Only.vek");
    EXPECT_EQ(&org.getgroupname(5), &vekutil::blank_text);
    EXPECT_EQ(&org.getgroupname(2), &vekutil::blank_text);
    EXPECT_EQ(org.getitemcount(text("C")), 0u);
    EXPECT_EQ(org.getitemcount(text("b")), 0u);
    EXPECT_EQ(&org.getitemname(text("C"), 0), &vekutil::blank_text);
    EXPECT_EQ(&org.getitemname(text("B"), 2), &vekutil::blank_text);
    EXPECT_EQ(&org.getfilename(text("same")), &vekutil::blank_text);
    EXPECT_EQ(&org.getfilename(text("")), &vekutil::blank_text);
}

TEST_F(effectorgtest, thecacheholdsthestampeachgroupanditsitems) {
    addeffect("Wipes/Left.vek");
    addeffect("Wipes/Iris.vek");
    addeffect("3D/Cube.vek");
    settimes();
    // One file is made 30 seconds newer than everything else, so the stamp can only be right if
    // the files' times are looked at as well as the folders'.
    std::filesystem::last_write_time(product.native("effects/Wipes/Iris.vek"),
                                     std::filesystem::last_write_time(product.native("effects")) +
                                         std::chrono::seconds(30));
    { vek::effectorg org; }
    std::string const file = product.readfile(cache);
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(file.substr(0, 4), "EFOG");
    auto const found = vektest::records(file);
    struct expected {
        char const* id;
        std::string data;
    };
    // Groups and items stand in text order, not in the order the files were made: 3D before Wipes,
    // and Iris before Left. Each item belongs to the nearest group record before it.
    std::vector<expected> const wanted = {
        {"OTIM", stamprecord(30)}, // the newest of the folders and files: Iris.vek
        {"OGRP", grouprecord("3D")},
        {"OITM", itemrecord("Cube", "{prodpath}:effects:3D:Cube.vek")},
        {"OGRP", grouprecord("Wipes")},
        {"OITM", itemrecord("Iris", "{prodpath}:effects:Wipes:Iris.vek")},
        {"OITM", itemrecord("Left", "{prodpath}:effects:Wipes:Left.vek")},
    };
    // Stops the test here on a mismatch, as the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(found.size(), wanted.size());
    // Starts with the four bytes of the magic; each record then adds its data and 8 bytes for its
    // id and size. The OTIM record, for example, adds 8 + 12 = 20. The sum must be the whole file,
    // so nothing may follow the last record.
    std::size_t total = 4;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        EXPECT_EQ(found[i].id, wanted[i].id) << i;
        EXPECT_EQ(found[i].size, wanted[i].data.size()) << i;
        EXPECT_EQ(found[i].data, wanted[i].data) << i;
        total += 8 + wanted[i].data.size();
    }
    // Four bytes of length, the two characters of "3D" and one zero byte: 7.
    EXPECT_EQ(found[1].size, 2u + 5);
    // "Cube" has 4 characters and its path 30; the other 10 bytes are two four-byte lengths and
    // the two zero bytes.
    EXPECT_EQ(found[2].size, 4u + 30 + 10);
    EXPECT_EQ(file.size(), total);
}

TEST_F(effectorgtest, thecacheisusedwhilethefoldersarenonewer) {
    addeffect("Disk/OnDisk.vek");
    settimes();
    // The cache names a group and an item that are not on disk, so the answers show whether it was
    // read or the folders were scanned. It lies outside the effects folder, so writing it leaves
    // the times set above alone.
    product.writefile(cache, chunkstream("EFOG")
                                 .add("OTIM", stamprecord())
                                 .add("OGRP", grouprecord("Cached"))
                                 .add("OITM", itemrecord("Item", "X:elsewhere:Item.vek"))
                                 .content());
    vek::effectorg org;
    EXPECT_EQ(groups(org), names{"Cached"});
    EXPECT_EQ(fileof(org, "Item"), "X:elsewhere:Item.vek");

    org.readagain();
    EXPECT_EQ(groups(org), names{"Cached"});

    // build scans whatever the stamp says, so the invented group disappears.
    org.build();
    EXPECT_EQ(groups(org), names{"Disk"});
    EXPECT_EQ(fileof(org, "Item"), "");
    auto const found = vektest::records(product.readfile(cache));
    ASSERT_FALSE(found.empty());
    // The folders have not changed since settimes, so the rewritten cache carries the same stamp
    // as before.
    EXPECT_EQ(found[0].data, stamprecord());
}

// Effects added to a group, removed from it or changed, and groups added, change the times of
// the folders and files: the next catalogue scans again and the cache follows.
TEST_F(effectorgtest, changesinthefoldersaretakenup) {
    addeffect("Disk/OnDisk.vek");
    addeffect("Disk/Gone.vek");
    addeffect("Disk/Changed.vek");
    settimes();
    { vek::effectorg org; }
    // The changes are applied one after another to the same tree, so each row lists what is left
    // after all the rows up to it; Added, for example, stays in every later row.
    struct change {
        char const* what;
        void (*make)(vektest::productfolder const&);
        names disk;
        names groups;
    } const changes[] = {
        {"an effect added",
         [](vektest::productfolder const& p) {
             p.writefile("effects/Disk/Added.vek", effectfile("Added"));
         },
         {"Added", "Changed", "Gone", "OnDisk"},
         {"Disk"}},
        {"an effect removed",
         [](vektest::productfolder const& p) {
             std::filesystem::remove(p.native("effects/Disk/Gone.vek"));
         },
         {"Added", "Changed", "OnDisk"},
         {"Disk"}},
        {"an effect damaged",
         [](vektest::productfolder const& p) {
             // After the magic, the text is taken as a chunk id " no " and a size made of the
             // letters "head", far more than the two bytes that remain, so the effect drops out.
             p.writefile("effects/Disk/Changed.vek", "VEKE no header");
         },
         {"Added", "OnDisk"},
         {"Disk"}},
        {"a group added",
         [](vektest::productfolder const& p) {
             p.writefile("effects/New/First.vek", effectfile("First"));
         },
         {"Added", "OnDisk"},
         {"Disk", "New"}},
    };
    int later = 0;
    for (change const& c : changes) {
        c.make(product);
        // Each round moves the times one second on. With the same time as in the round before, the
        // cache would still count as current and the change would go unseen.
        settimes(++later);
        vek::effectorg org;
        EXPECT_EQ(items(org, "Disk"), c.disk) << c.what;
        EXPECT_EQ(groups(org), c.groups) << c.what;
        auto const found = vektest::records(product.readfile(cache));
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found[0].data, stamprecord(later)) << c.what;
    }
}

TEST_F(effectorgtest, readagainscansoncethecacheisgoneorolder) {
    addeffect("Disk/OnDisk.vek");
    settimes();
    // A stamp that matches the folders and no groups: the catalogue trusts the cache and stays
    // empty although Disk exists.
    product.writefile(cache, chunkstream("EFOG").add("OTIM", stamprecord()).content());
    vek::effectorg org;
    EXPECT_EQ(org.getgroupcount(), 0u);
    std::filesystem::remove(product.native(cache));
    org.readagain();
    EXPECT_EQ(groups(org), names{"Disk"});
    EXPECT_TRUE(product.exists(cache));
    addeffect("Disk/Later.vek");
    // Puts the old time back after the new file is written, so the cache still counts as current
    // and Later is not listed until the time moves on a second.
    settimes();
    org.readagain();
    EXPECT_EQ(items(org, "Disk"), names{"OnDisk"});
    settimes(1);
    org.readagain();
    EXPECT_EQ(items(org, "Disk"), (names{"Later", "OnDisk"}));
}

// Damaged or foreign caches: never a read outside a record, and a scan only when the file
// cannot be opened as an "EFOG" stream.
TEST_F(effectorgtest, damagedcaches) {
    std::string const group = grouprecord("G");
    std::string const good = itemrecord("Good", "F:good.vek");
    // This cache has no stamp record, nor do most of the cases below; the loop inserts a fitting
    // one before it writes the file.
    std::string const valid = chunkstream("EFOG")
                                  .add("OGRP", group)
                                  .add("OITM", good)
                                  .add("OITM", itemrecord("More", "F:more.vek"))
                                  .content();
    std::string filepastend = good;
    // The stored name "Good" takes 4 + 4 = 8 bytes, so offset 8 is the length of the file path; it
    // now reaches far past the end of the record.
    filepastend.replace(8, 4, chunkstream::u32(0x7FFFFFFFu));
    struct damage {
        char const* what;
        std::string bytes;
        names expected; // group:item pairs, or "scan"
    };
    // A bad record costs only itself and what depends on it. A damaged item is skipped and the
    // next one is still read, but after a group record without a readable name the items that
    // follow belong to no group and are dropped, not added to the group before. A record cut off
    // by the end of the file ends the reading, and what came before it stays.
    damage const cases[] = {
        {"valid", valid, {"G:Good", "G:More"}},
        {"cut inside the last record", valid.substr(0, valid.size() - 3), {"G:Good"}},
        {"magic only", "EFOG", {}},
        {"item before any group",
         chunkstream("EFOG").add("OITM", good).add("OGRP", group).content(),
         {"G:"}},
        {"file name past the record",
         chunkstream("EFOG")
             .add("OGRP", group)
             .add("OITM", filepastend)
             .add("OITM", good)
             .content(),
         {"G:Good"}},
        {"item length past the record",
         chunkstream("EFOG")
             .add("OGRP", group)
             .add("OITM", chunkstream::u32(0xFFFFFFFFu))
             .content(),
         {"G:"}},
        {"group name past the record",
         chunkstream("EFOG")
             .add("OGRP", group)
             .add("OGRP", chunkstream::u32(50) + "H")
             .add("OITM", good)
             .content(),
         {"G:"}},
        {"repeated group emptied",
         chunkstream("EFOG")
             .add("OGRP", group)
             .add("OITM", good)
             .add("OGRP", group)
             .add("OITM", itemrecord("More", "F:more.vek"))
             .content(),
         {"G:More"}},
        {"short records and other ids",
         chunkstream("EFOG")
             .add("OTIM", "\x01")
             .add("XXXX", "junk")
             .add("OGRP", "")
             .add("OITM", good)
             .content(),
         {}},
        {"record size past the file",
         chunkstream("EFOG").add("OGRP", group).add("OITM", 0x7FFFFFF0u, good).content(),
         {"G:"}},
        {"another magic", chunkstream("PLOG").add("OGRP", group).content(), {"scan"}},
        {"an empty file", "", {"scan"}},
    };
    for (damage const& c : cases) {
        vektest::tempfolder folder;
        vektest::productfolder own(folder);
        own.writefile("effects/Disk/OnDisk.vek", effectfile("OnDisk"));
        // A cache as new as the folders, so that it is read: its stamp record comes first.
        { vek::effectorg fresh; }
        // Skips the magic and takes the stamp record alone: 8 bytes of id and size and 12 of data.
        std::string const stamp = own.readfile(cache).substr(4, 8 + 12);
        // The stamp goes between the magic and the case's own records. Bytes with another magic,
        // or none, are written as they are, since they have to fail on opening.
        own.writefile(cache, c.bytes.substr(0, 4) == "EFOG" ? "EFOG" + stamp + c.bytes.substr(4)
                                                            : c.bytes);
        vek::effectorg org;
        names found;
        for (std::string const& g : groups(org)) {
            names const inside = items(org, g.c_str());
            if (inside.empty()) {
                // A group without items appears as "G:", which keeps it apart from no group at
                // all.
                found.push_back(g + ":");
            }
            for (std::string const& i : inside) {
                found.push_back(g + ':');
                found.back() += i;
            }
        }
        // After a scan the catalogue must show the real folder, and the unusable file must have
        // been replaced by a proper cache.
        if (c.expected == names{"scan"}) {
            EXPECT_EQ(found, names{"Disk:OnDisk"}) << c.what;
            EXPECT_EQ(own.readfile(cache).substr(0, 4), "EFOG") << c.what;
        } else {
            EXPECT_EQ(found, c.expected) << c.what;
        }
    }
}

TEST_F(effectorgtest, acachethatcannotbewrittenleavesthecatalogueinmemory) {
    addeffect("G/E.vek");
    // A plain file takes the name of the cache's folder, so the cache can be neither opened nor
    // created; the result of the scan must still be there.
    product.writefile("orgs", "a file where the folder should be");
    vek::effectorg org;
    EXPECT_EQ(groups(org), names{"G"});
    EXPECT_FALSE(product.exists(cache));
}

// A missing effects folder counts as an empty one: the scan finds no groups and its result is
// still cached.
TEST_F(effectorgtest, withouteffectfoldersthecatalogueisempty) {
    vek::effectorg org;
    EXPECT_EQ(org.getgroupcount(), 0u);
    EXPECT_TRUE(product.exists(cache));
}

} // namespace
