// Writes the seed corpora of the fuzz targets with the library's own writers: one folder per
// target under the folder given, each file a valid input of that reader.
#include "fuzz/seeds/pictureseeds.h"
#include "fuzz/seeds/videoseeds.h"
#include "fuzz/support/fuzzfiles.h"
#include "vek/render/effectorg.h"
#include "vek/render/pluginorg.h"
#include "vek/scene/effect.h"
#include "vek/scene/envelope.h"
#include "vek/scene/envkey.h"
#include "vek/scene/media.h"
#include "vek/scene/object.h"
#include "vek/scene/surface.h"
#include "vek/scene/types.h"
#include "vek/util/chunk.h"
#include "vek/util/file.h"
#include "vek/util/image.h"
#include "vek/util/littleendian.h"
#include "vek/util/registry.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using vekutil::text;

// Set once in main, before the first call of save, which puts every seed below it.
fs::path out;

// The bytes go out by the string's length and in binary mode, so zero bytes and line ends arrive
// unchanged. A second save under the same target and name replaces the first.
void save(std::string const& target, std::string const& name, std::string const& bytes) {
    fs::create_directories(out / target);
    std::ofstream(out / target / name, std::ios::binary) << bytes;
}

// Hand-made damage of a chunk stream whose first record starts at offset: the stream cut in
// the middle, and the first record's size field promising nearly 4 GiB.
void savedamaged(std::string const& target, std::string const& name, std::string const& bytes,
                 std::size_t offset) {
    save(target, name + ".cut", bytes.substr(0, bytes.size() / 2));
    // The size field is the second four bytes of a record, after its id. A stream too short to
    // hold both gets no such copy, because replace must not reach past the end. The bytes written
    // are 0xfffffff0 in little-endian order.
    if (bytes.size() >= offset + 8) {
        std::string huge = bytes;
        huge.replace(offset + 4, 4, "\xf0\xff\xff\xff");
        save(target, name + ".huge", huge);
    }
}

// A file that cannot be opened gives an empty string, not an error.
std::string load(fs::path const& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The library writes to "X:" paths and this reads the same file by its native name under the
// sandbox folder: "X:seed.vek" is "seed.vek", and the colons between folders become slashes.
std::string sandboxfile(std::string const& relative) {
    return load(vekfuzz::sandbox::get().folder() / relative);
}

// Only the chunk's contents, without its id and size; a chunk with no data gives an empty string.
std::string bytesof(vekutil::chunk const& c) {
    return c.data == nullptr ? std::string() : std::string(reinterpret_cast<char*>(c.data), c.size);
}

// A small picture of the type with a pattern in its pixels.
vekutil::image picture(std::uint8_t type, std::uint32_t width, std::uint32_t height) {
    vekutil::image p;
    p.type = type;
    p.width = width;
    p.height = height;
    p.bufwidth = width;
    p.bufheight = height;
    p.rowalign = 4;
    // The type, the sizes and the row alignment have to be set before this call, and bufbytes is
    // read only after it.
    p.createbuffer();
    for (std::uint32_t i = 0; i < p.bufbytes; ++i) {
        // The product is cut to 8 bits, so i = 7 gives 259 - 256 = 3. As 37 is odd, any 256
        // neighbouring bytes all differ, and a shifted or swapped row is visible in the result.
        p.buffer[i] = std::uint8_t(i * 37);
    }
    return p;
}

// A mesh of n points (a fan of triangles) with morph sets.
void makemesh(vek::object& o, unsigned long n, unsigned long sets) {
    o.createpoints(n);
    for (unsigned long i = 0; i < n; ++i) {
        o.setpoint(i, {float(i), float(i % 3), 0.5f * float(i)});
        o.setpointtexture(i, {0.1f * float(i), 0.2f});
        o.setpointcolor(i, {0.5f, 0.25f, 1.0f, 1.0f});
        // The shares form a ring: with 6 points, 0 names 1 and 5 names 0. For n = 0 the loop does
        // not run, so there is no division by zero.
        o.setpointshare(i, (i + 1) % n);
    }
    for (unsigned long t = 0; t < o.getpolycount(); ++t) {
        // Index 0 refers to the object's own surface list, which filleffect creates with one entry
        // after the mesh is made.
        o.setpolysurfacefront(t, 0);
        o.setpolysurfaceback(t, 0);
    }
    o.createmorphsets(sets);
    for (unsigned long k = 0; k < sets; ++k) {
        for (unsigned long i = 0; i < n; ++i) {
            // x holds the number of the set and y that of the point, so each morph point can be
            // told from the others.
            o.setmorphpoint(k, i, {float(k), float(i), 1.0f});
        }
    }
}

// An effect with an element of every type that the library makes itself, linked together.
void filleffect(vek::effect& e) {
    e.setname(text("Seed"));
    e.setdesc(text("An effect of every element type"));
    e.setallow(text("NOREV"));
    e.setbestpct(0.5f);
    *e.geticon() = picture(1, 8, 4);
    e.addelement(vek::optionstype, e.newelement(vek::optionstype, 0.0f, 1.0f, 0, 0, text()));
    // The envelope is made early but added last, because it modifies the object and needs that
    // object's name first.
    auto* env =
        static_cast<vek::envelope*>(e.newelement(vek::envelopetype, 0.0f, 1.0f, 0, 0, text()));
    env->createkeys(3);
    // The keys lie at 0, 0.5 and 1 and hold the value pairs (0, 0), (1, -1) and (2, -2).
    for (unsigned long i = 0; i < 3; ++i) {
        vek::envkey k(2);
        k.settime(0.5f * float(i));
        k.setvalue(0, float(i));
        k.setvalue(1, -float(i));
        env->setkey(i, k);
    }
    auto* med = static_cast<vek::media*>(e.newelement(vek::mediatype, 0.0f, 1.0f, 0, 0, text()));
    med->setfilename(text("X:product:pictures:a.tga"));
    e.addelement(vek::mediatype, med);
    auto* srf =
        static_cast<vek::surface*>(e.newelement(vek::surfacetype, 0.0f, 1.0f, 0, 0, text()));
    // Elements refer to each other by name: the surface names the media here, the object's surface
    // list names the surface, and the envelope names the object.
    srf->setmedianame(med->getname());
    e.addelement(vek::surfacetype, srf);
    e.addelement(vek::cameratype, e.newelement(vek::cameratype, 0.0f, 1.0f, 0, 0, text()));
    e.addelement(vek::lighttype, e.newelement(vek::lighttype, 0.0f, 1.0f, 0, 0, text()));
    auto* obj = static_cast<vek::object*>(e.newelement(vek::objecttype, 0.0f, 1.0f, 0, 0, text()));
    obj->setfilename(text("X:mesh.obj"));
    makemesh(*obj, 6, 1);
    obj->createsurfacelist(1);
    obj->setsurfaceid(0, srf->getname());
    e.addelement(vek::objecttype, obj);
    env->setmodify(obj->getname());
    e.addelement(vek::envelopetype, env);
    // This comes last, when every element that another one names is already in the effect.
    e.calcpointers();
}

void effectseeds() {
    vek::effect e;
    filleffect(e);
    // The writer goes through the sandbox, and the finished file is read back as plain bytes. The
    // offset 4 given to savedamaged skips the four bytes that stand before the first record in a
    // file on disk.
    e.write(text("X:seed.vek"));
    save("effectfile", "full.vek", sandboxfile("seed.vek"));
    savedamaged("effectfile", "full.vek", sandboxfile("seed.vek"), 4);
    vek::effect empty;
    empty.write(text("X:empty.vek"));
    save("effectfile", "empty.vek", sandboxfile("empty.vek"));

    vekutil::file f;
    // Without a name the file is kept in memory. Its bytes are copied into flat before close, as
    // the pointer belongs to the file.
    f.create(nullptr, vekutil::chunkid("VEKE"), 1);
    e.writeflatten(f);
    std::string const flat(reinterpret_cast<char const*>(f.getmemptr()), f.getmemsize());
    f.close();
    // In the memory form the first record starts at byte 12. This target gets the records alone,
    // hence the damage at offset 0, while the chunkmemory seeds keep all of flat and are damaged
    // at 12.
    save("effectflatten", "full", flat.substr(12));
    savedamaged("effectflatten", "full", flat.substr(12), 0);

    // Every element's chunk, after the selector byte of the element target.
    char const* const ids[] = {"OPT2", "OPT1", "ENV1", "PLG1", "MED1", "SRF1", "CAM2",
                               "CAM1", "LIT2", "LIT1", "OBJ1", "HED2", "HED1", "IMG1"};
    // The selector is the position of the chunk's id in ids, as one byte: "OPT2" gives 0 and
    // "MED1" gives 4. Reordering ids would therefore change what the seeds select. An id not in
    // the list adds no byte at all.
    auto selector = [&](vekutil::chunk const& c) {
        for (std::size_t i = 0; i < std::size(ids); ++i) {
            if (std::memcmp(&c.id, ids[i], 4) == 0) {
                return std::string(1, char(i));
            }
        }
        return std::string();
    };
    // A type without elements writes nothing. The file name holds only the type, so this relies on
    // filleffect adding at most one element of each; a second one would replace the first.
    for (unsigned short type = 0; type < 8; ++type) {
        for (unsigned long i = 0; i < e.getlistcount(type); ++i) {
            vekutil::chunk c;
            e.getlistitem(type, i)->write(c);
            save("elementchunk", "type" + std::to_string(type), selector(c) + bytesof(c));
        }
    }
    vekutil::chunk header;
    e.writeheader(header);
    save("elementchunk", "header", selector(header) + bytesof(header));
    // The effect holds no plug-in element, so a chunk with the "PLG1" id is put together by hand.
    vekutil::chunk plugid;
    plugid.id = vekutil::chunkid("PLG1");
    text id("Sample plug-in");
    // A text takes size() - 1 bytes when written, and the chunk must be allocated at that size
    // before write fills it.
    plugid.size = std::uint32_t(id.size() - 1);
    plugid.allocate();
    id.write(plugid.data);
    save("elementchunk", "plugin", selector(plugid) + bytesof(plugid));

    // The full file's records as a memory stream, for the memory reader.
    save("chunkmemory", "effect", flat);
    savedamaged("chunkmemory", "effect", flat, 12);
    save("chunkdisk", "effect", sandboxfile("seed.vek"));
}

void meshseeds() {
    vek::effect e;
    filleffect(e);
    // The object belongs to e, so e has to stay alive until the mesh is written. It brings a
    // surface list along; the plain object below has none, but more points and two morph sets.
    auto* obj = static_cast<vek::object*>(e.getlistitem(vek::objecttype, 0));
    obj->writefile(text("X:mesh.obj"));
    save("meshfile", "withsurface.obj", sandboxfile("mesh.obj"));
    savedamaged("meshfile", "withsurface.obj", sandboxfile("mesh.obj"), 4);
    vek::object plain;
    makemesh(plain, 9, 2);
    plain.writefile(text("X:plain.obj"));
    save("meshfile", "plain.obj", sandboxfile("plain.obj"));
    save("chunkdisk", "mesh", sandboxfile("plain.obj"));
}

void imageseeds() {
    std::uint8_t const types[] = {1, 2, 16, 18, 20, 24, 32, 64};
    // Each type is stored twice: as the bare contents of its chunk for one target and as a
    // complete file for the other. to_string takes the type as a number, so 16 gives "type16" and
    // not a control character.
    for (std::uint8_t type : types) {
        vekutil::image p = picture(type, 5, 3);
        vekutil::chunk c;
        p.write(c);
        save("imagechunk", "type" + std::to_string(type), bytesof(c));
        std::string const file = "picture" + std::to_string(type) + ".img";
        p.writefile(("X:" + file).c_str());
        save("imagefile", file, sandboxfile(file));
        // One type is enough here, since the damage is to the length and the record framing and
        // not to the pixel format.
        if (type == 16) {
            savedamaged("imagefile", file, sandboxfile(file), 4);
        }
    }
}

// Low byte first: 300 is 0x012c and becomes 2c 01. The two-character list keeps zero bytes, which
// a C string would end at.
std::string le16(unsigned v) {
    return {char(v & 0xff), char(v >> 8 & 0xff)};
}

// TGA files have no writer in the library: headers of each kind the reader takes, by hand.
struct tgamap {
    unsigned first = 0;
    unsigned length = 0; // 0: the file has no colour map
    unsigned char entrybits = 0;
};

// Builds the fixed 18 bytes of a TGA header and then the id text. The caller appends the colour
// map, if there is one, and then the pixels, in that order. The id's length is stored in one byte,
// so it can hold at most 255 characters.
std::string tgaheader(unsigned char imagetype, unsigned char bits, unsigned w, unsigned h,
                      unsigned char descriptor, std::string const& id = "", tgamap map = {}) {
    std::string s;
    s += char(id.size());
    s += char(map.length != 0 ? 1 : 0);
    s += char(imagetype);
    s += le16(map.first) + le16(map.length);
    s += char(map.entrybits);
    // Four 16-bit fields: the picture's origin, left at 0, and then its width and height.
    s += le16(0) + le16(0) + le16(w) + le16(h);
    s += char(bits);
    s += char(descriptor);
    return s + id;
}

void tgaseeds() {
    // 2 x 2 pixels of 3 bytes need exactly 12 bytes.
    save("tga", "rgb24.tga", tgaheader(2, 24, 2, 2, 0) + std::string(12, '\x40'));
    // In the descriptor 0x20 means top row first and the low bits count 8 alpha bits. The two
    // characters of the id move the pixels from byte 18 to byte 20.
    save("tga", "rgba32top.tga", tgaheader(2, 32, 2, 1, 0x28, "id") + std::string(8, '\x7f'));
    save("tga", "grey8.tga", tgaheader(3, 8, 3, 1, 0) + "abc");
    // Run-length: a run of 3 and a raw packet of 1.
    save("tga", "rle24.tga",
         tgaheader(10, 24, 4, 1, 0) + "\x82" + "abc" + std::string(1, '\0') + "def");
    // A packet byte with its top bit set is a run of the low seven bits plus one: 0x83 repeats "z"
    // four times, the full width.
    save("tga", "rle8.tga", tgaheader(11, 8, 4, 1, 0) + "\x83" + "z");
    // Colour-mapped: 8-bit indexes into a 24-bit map starting at entry 1, plain and run-length,
    // and 16-bit indexes into a 32-bit map.
    std::string const map24 = "rgbRGB";
    // The map's first entry has index 1, so index 1 is "rgb" and 2 is "RGB"; the pixels are 1, 2,
    // 1.
    save("tga", "mapped8.tga", tgaheader(1, 8, 3, 1, 0, "", {1, 2, 24}) + map24 + "\x01\x02\x01");
    // 0x82 repeats index 2 three times, then a packet byte of 0 brings one raw pixel of index 1,
    // four in all. The zero is built as a string of length 1, because a literal would end there.
    save("tga", "mappedrle8.tga",
         tgaheader(9, 8, 4, 1, 0x20, "", {1, 2, 24}) + map24 + "\x82\x02" + std::string(1, '\0') +
             "\x01");
    // This map starts at 0, so the indexes 1 and 0 pick "RGBA" and then "rgba".
    save("tga", "mapped16.tga",
         tgaheader(1, 16, 2, 1, 0, "", {0, 2, 32}) + "rgbaRGBA" + le16(1) + le16(0));
}

void orgseeds() {
    vekfuzz::sandbox const& box = vekfuzz::sandbox::get();
    vek::effect e;
    filleffect(e);
    // Two effects in two folders give the catalogue more than one folder to find. They must be
    // written before the effectorg is made, and its file is read after that object is gone.
    e.write(text("X:product:effects:3D:Cube.vek"));
    e.write(text("X:product:effects:Wipes:Left.vek"));
    { vek::effectorg org; }
    save("effectorg", "effects.org", sandboxfile("product/orgs/effects.org"));
    savedamaged("effectorg", "effects.org", sandboxfile("product/orgs/effects.org"), 4);
    { vek::pluginorg org; }
    std::string const empty = sandboxfile("product/orgs/plugins.org");
    save("pluginorg", "empty.org", empty);
    // An entry record as the catalogue stores it, after the stamp of a scan without modules.
    vekutil::file f;
    f.create(text("X:entry.org"), vekutil::chunkid("PLOG"), 1);
    vekutil::chunk c;
    c.id = vekutil::chunkid("OITM");
    text name("Picture loader"), module("{prodpath}:plugins:pictures.dll"), desc("Loads TGA"),
        filetypes("tga;bmp");
    // Each of the four texts takes size() - 1 bytes and the numbers take 4 + 2 + 4, so the sum is
    // the four sizes plus 10 - 4 = 6.
    c.size = std::uint32_t(name.size() + module.size() + desc.size() + filetypes.size() + 6);
    c.allocate();
    // write returns the position after the text, so the fields follow each other without padding.
    // Any change in their order or width has to be matched in the size above.
    unsigned char* p = name.write(c.data);
    p = module.write(p);
    vekutil::le::put32(p, 0);
    p = desc.write(p + 4);
    vekutil::le::put16(p, 1);
    vekutil::le::put32(p + 2, 0x10);
    filetypes.write(p + 6);
    f.writechunk(c);
    f.close();
    // Dropping the four leading bytes of entry.org leaves its record, which then follows the stamp
    // in empty. The damaged copy starts at empty.size() so that the entry's size field is hit, not
    // the stamp.
    save("pluginorg", "entry.org", empty + sandboxfile("entry.org").substr(4));
    savedamaged("pluginorg", "entry.org", empty + sandboxfile("entry.org").substr(4), empty.size());
    // Takes the effects written above out of the sandbox, so that later steps do not find them.
    box.remove("product/effects");
}

// The store file that the configuration key writes, and value types and texts that it never
// writes but the parser takes.
void registryseeds() {
    {
        vekutil::registry key;
        key.create(2, "Software\\Vek\\Effects");
        // The value holds backslashes and quotes, both of which have to be escaped in the store
        // file.
        key.setstring("Name", "C:\\Apps\\a \"b\"");
        key.setstring("", "default");
        key.setnumber("Count", 10);
        // Written as hex pairs with commas, 40 bytes take 119 characters, which makes for a long
        // value.
        std::string const block(40, '\x5a');
        key.setbinary("Block", block.data(), block.size());
        // A key without values, so that the store also has a section that is only a heading. Both
        // keys are gone before the store file is read.
        vekutil::registry empty;
        empty.create(2, "Software\\Vek\\Empty");
    }
    save("registryfile", "store.reg", sandboxfile("registry/user.reg"));
    // hex(2) and hex(7) are typed values given as bytes. The second holds a single byte, which is
    // half a UTF-16 unit.
    save("registryfile", "types.reg",
         "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vek]\r\n"
         "\"Lines\"=hex(2):61,00,0a,00,62,00,00,00\r\n\"Other\"=hex(7):78\r\n\r\n");
    // The older heading, with a comment line and spaces around the equals sign.
    save("registryfile", "regedit4.reg",
         "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software]\r\n; note\r\n\"a\" = dword:00000001\r\n");
}

void resourceseeds() {
    // IDS_BASE is 100, so the #if holds and IDS_TWO becomes 102. The entries vary the optional
    // comma, joined literals with an L prefix, a hexadecimal id, doubled quotes and escapes.
    save("resourcescript", "strings.rc",
         "#define IDS_BASE 100\n#if IDS_BASE > 50\n#define IDS_TWO (IDS_BASE + 2)\n#endif\n"
         "STRINGTABLE LANGUAGE 9, 1\nBEGIN\n  IDS_BASE, \"first\\tline\"\n  IDS_TWO \"two\" "
         "L\" joined\"\n  0x10 \"\"\"q\"\"\\x41\\101\"\nEND\n");
    // Covers both dialog forms, BEGIN and END as well as braces, a style removed with NOT, ids
    // given as names and as numbers, and a nested menu.
    save("resourcescript", "dialog.rc",
         "#define IDD_MAIN 200\n#define IDC_EDIT 1001\n"
         "IDD_MAIN DIALOGEX 0, 0, 200, 100, 0\nSTYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION\n"
         "EXSTYLE WS_EX_TOOLWINDOW\nCAPTION \"Settings\"\nFONT 8, \"MS Shell Dlg\", 400, 0, 1\n"
         "BEGIN\n  LTEXT \"Name:\", IDC_STATIC, 5, 5, 40, 8\n"
         "  EDITTEXT IDC_EDIT, 50, 5, 100, 12, ES_AUTOHSCROLL | NOT WS_TABSTOP\n"
         "  CONTROL \"\", 1002, \"Button\", BS_AUTOCHECKBOX, 5, 20, 50, 10, 0, 7\n"
         "  DEFPUSHBUTTON \"OK\", IDOK, 90, 80, 50, 14\n  ICON \"app\", 1003, 5, 40\n"
         "  COMBOBOX 1004, 5, 60, 80, 50, CBS_DROPDOWNLIST | WS_VSCROLL\nEND\n"
         "300 DIALOG DISCARDABLE 0, 0, 100, 50\nCAPTION \"Old\"\nFONT 8, \"Helv\"\n{\n"
         "  PUSHBUTTON \"Cancel\", IDCANCEL, 5, 5, 40, 14\n}\n"
         "1 MENU\nBEGIN\n  POPUP \"File\"\n  BEGIN\n    MENUITEM \"Exit\", 1\n  END\nEND\n");
    for (char const* script :
         {"tests/modules/strings/strings.rc", "tests/modules/dialogs/dialogs.rc",
          "tests/modules/mainprogram/main.rc", "tests/consumer/plugin.rc"}) {
        fs::path const source = fs::path(VEK_SOURCE_DIR) / script;
        // Scripts absent from the source tree are passed over, so the run does not depend on them.
        if (fs::exists(source)) {
            save("resourcescript", source.filename().string(), load(source));
        }
    }
}

void videoseeds() {
    // The namespace is needed: the unqualified name would be this function itself.
    for (auto const& [name, bytes] : vekfuzz::videoseeds()) {
        save("videofile", name, bytes);
    }
}

void pictureseeds() {
    for (auto const& [name, bytes] : vekfuzz::pictureseeds()) {
        save("picturefile", name, bytes);
    }
    // A TGA file goes the third way through the reader.
    save("picturefile", "rgb24.tga", tgaheader(2, 24, 2, 1, 0) + "abcdef");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    out = argv[1];
    // The sandbox has to exist before effectseeds, which writes "X:seed.vek" before it first asks
    // for a sandbox file.
    vekfuzz::sandbox::get();
    effectseeds();
    meshseeds();
    imageseeds();
    tgaseeds();
    pictureseeds();
    videoseeds();
    orgseeds();
    registryseeds();
    resourceseeds();
    return 0;
}
