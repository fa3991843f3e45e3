// Tests of the effect source converter: byte-exact round trips and the messages for bad sources.
#include "tools/vek/effectjson.h"

#include <bit>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

#include "tests/testsupport/commandrun.h"
#include "tests/testsupport/tempfolder.h"
#include "tools/vek/chunkjson.h"
#include "tools/vek/convertcommand.h"
#include "tools/vek/jsonerror.h"
#include "tools/vek/jsonvalue.h"
#include "vek/scene/camera.h"
#include "vek/scene/effect.h"
#include "vek/scene/envelope.h"
#include "vek/scene/envkey.h"
#include "vek/scene/light.h"
#include "vek/scene/media.h"
#include "vek/scene/object.h"
#include "vek/scene/options.h"
#include "vek/scene/surface.h"
#include "vek/util/file.h"
#include "vek/util/image.h"

namespace {

using vektool::json;
using vekutil::chunk;
using vekutil::chunkid;

// Checks the converter from end to end: files built with the library or byte by byte go through
// convertcommand to a source and back, and the bytes must be the same. everykind and meshchunks
// supply chunks with awkward values, writechunks puts them into a file, and expectroundtrip does
// both conversions by way of the disk. Other tests feed faulty sources and files and look for the
// message, the exit status and the absence of output. The last ones test the conversion of single
// numbers and texts without files.
std::string bytesof(std::filesystem::path const& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

vekutil::text standard(std::filesystem::path const& p) {
    return vekutil::text(vektool::standardpath(p.string()).c_str());
}

// Writes the chunks into a chunk file of the magic.
void writechunks(std::filesystem::path const& p, char const (&magic)[5],
                 std::vector<chunk> const& chunks) {
    vekutil::file f;
    f.create(standard(p), chunkid(magic), 1);
    // ASSERT returns from this helper alone, so the calling test goes on and fails later, on the
    // file that is not complete.
    ASSERT_EQ(f.geterror(), 0);
    for (chunk const& c : chunks) {
        ASSERT_EQ(f.writechunk(c), 0);
    }
    f.close();
}

template <class T> chunk chunkof(T& element) {
    chunk c;
    element.write(c);
    return c;
}

// Builds a chunk from bare bytes, for chunks that the library's elements would not write: unknown
// ids, old forms and wrong sizes. The size must be set before allocate, which takes no argument of
// its own.
chunk rawchunk(char const (&id)[5], std::vector<unsigned char> const& bytes) {
    chunk c;
    c.id = chunkid(id);
    c.size = std::uint32_t(bytes.size());
    c.allocate();
    std::copy(bytes.begin(), bytes.end(), c.data);
    return c;
}

// Nine numbers of which eight count up from base, so that two fields swapped in the conversion
// would show in the bytes.
vek::keypos placement(float base) {
    return {{base, base + 1, base + 2}, {base + 3, base + 4, base + 5}, {base + 6, base + 7, 0.5f}};
}

// One element of every type with values away from their defaults, a plug-in element, a script,
// an icon with pixels and a stray chunk: every kind of chunk an effect file may hold.
std::vector<chunk> everykind() {
    // The order matters to the test that uses these twelve chunks, since it picks them by index:
    // header 0, icon 1, options 2, envelope 3, PLG1 4, FXD1 5, media 6, surface 7, camera 8, light
    // 9, object 10, script 11.
    std::vector<chunk> chunks;
    vek::effect e;
    // In Windows-1252 the byte 0x80 is the euro sign, which lies outside Latin-1, so copying byte
    // values to code points would give a wrong character.
    e.setname("Every \x80lement");
    // 0xe9 has a character in Windows-1252 while 0x81 has none, yet both have to survive the way
    // through UTF-8.
    e.setdesc("with \xe9 and \x81");
    e.setbestpct(0.3f);
    e.setallow("NOREV NOTRT");
    e.settransition(false);
    chunk header;
    e.writeheader(header);
    chunks.push_back(header);

    vekutil::image icon;
    icon.type = 2;
    icon.roworder = 1;
    icon.rowalign = 4;
    icon.width = icon.bufwidth = 3;
    icon.height = icon.bufheight = 2;
    icon.aux[1] = 7;
    icon.auxfloat[2] = -0.25f;
    icon.createbuffer();
    for (std::uint32_t i = 0; i < icon.bufbytes; ++i) {
        // The cast wraps at 256, so the bytes jump about: i = 6 gives 222 and i = 7 gives 259 -
        // 256 = 3. A shifted or dropped byte would show.
        icon.buffer[i] = static_cast<unsigned char>(i * 37);
    }
    chunk iconchunk;
    icon.write(iconchunk);
    chunks.push_back(iconchunk);

    vek::options o(1000, 0.0f, 1.0f, 0, 0);
    o.settextname("Opts");
    o.setreverse(true);
    o.setantialias(3);
    // Above 2147483647, the largest signed 32-bit number, but within unsigned range; a conversion
    // by way of int would spoil it.
    o.setblurcount(4000000000ul);
    o.setholdend(0.125f);
    o.setflightrotation(std::bit_cast<float>(0x7FC00123u)); // a NaN with a payload
    chunks.push_back(chunkof(o));

    vek::envelope env(2000, 0.1f, 0.9f, 6000, 0);
    env.setattribute(5);
    env.createkeys(3);
    float const times[] = {0.7f, 0.2f, 1.0f}; // out of order, as a file may hold them
    for (unsigned long i = 0; i < 3; ++i) {
        // The middle key carries no values and the others nine, the most a key in a source may
        // have, so both ends of the range are covered.
        vek::envkey k(static_cast<unsigned short>(i == 1 ? 0 : 9));
        for (unsigned short n = 0; n < k.getvaluecount(); ++n) {
            k.setvalue(n, float(n) * 0.1f - 0.3f);
        }
        k.settime(times[i]);
        // Types 0 and 1 have names in the source; 7 has none and must come through as a number.
        k.settype(static_cast<unsigned short>(i == 2 ? 7 : i));
        // The negative zero differs from zero in its sign bit alone, which a comparison of numbers
        // would miss but the comparison of bytes does not.
        k.setspline({-0.5f, 0.25f, -0.0f});
        // Stores the key at slot i, so the times stay in the order 0.7, 0.2, 1.0.
        env.setkey(i, k);
    }
    chunks.push_back(chunkof(env));

    // Written as bytes: a little-endian 2, then the text "Fx" with its closing zero, which the
    // source must show as the plugid.
    chunks.push_back(rawchunk("PLG1", {2, 0, 0, 0, 'F', 'x', 0}));
    // The one chunk here whose contents the source does not break into fields, so it has to appear
    // as hex data.
    chunks.push_back(rawchunk("FXD1", {1, 2, 3, 4, 5}));

    vek::media m(4000, 0.0f, 1.0f, 0, 0);
    m.setfilename("C:Clips:\xe4rger.tga");
    m.setinterpret(2);
    m.setdirection(1);
    m.setmaintainoriginal(false);
    m.setendbehavior(2);
    m.setplayrate(0.5f);
    m.setcropping(1, 2, 3, 4);
    // A negative mark and the largest signed 32-bit number next to it cover sign and range.
    m.setmarkin(-5);
    m.setmarkout(2147483647);
    chunks.push_back(chunkof(m));

    vek::surface s(5000, 0.0f, 1.0f, 0, 0);
    s.setcolor({0.1f, 0.2f, 0.3f, 0.4f});
    s.setspecular({1e-40f, 2.0f, 3.0f, 4.0f}); // a denormal
    s.setshine(8.0f);
    s.setluminosity({1, 1, 1, 1});
    s.setsmooth(true);
    s.setdoublesided(true);
    s.setpointcolors(true);
    s.setprojtype(2);
    s.setprojaxis(1);
    s.setprojsize({4, 3, 2});
    s.setprojcenter({-1, 0, 1});
    s.setrepeatwidth(true);
    s.setmedianame(4000);
    s.setkeypos(placement(10));
    chunks.push_back(chunkof(s));

    vek::camera cam(6000, 0.0f, 1.0f, 0, 0);
    cam.settextname("Director"); // read back as "Main Camera" by the library, kept by the source
    cam.settype(1);
    cam.setkeypos(placement(-3));
    cam.setfovy(60.0f);
    cam.setambient({0.5f, 0.25f, 0.125f, 1});
    cam.setstandard(false);
    chunks.push_back(chunkof(cam));

    vek::light l(7000, 0.0f, 1.0f, 0, 8000);
    l.setlighttype(2);
    l.setattenuation(1);
    l.setcolor({1, 0.5f, 0, 1});
    l.setspecular({0, 0, 1, 0.5f});
    l.setkeypos(placement(1));
    l.setspotcut(30);
    l.setspotexp(2);
    l.setquadratic_coeff(0.01f);
    chunks.push_back(chunkof(l));

    vek::object obj(8000, 0.25f, 0.75f, 0, 0);
    obj.setfilename("{prodpath}:meshes:none.vko");
    obj.setmastername("Master");
    obj.setkeypos(placement(2));
    obj.setmorph(0.5f);
    obj.setshadowcast(true);
    obj.setmorphsurfaces(true);
    obj.setdissolve(0.75f);
    obj.settransition(true);
    obj.setpivot({1, 2, 3});
    obj.createsurfacelist(2);
    obj.setsurfaceid(0, 5000);
    // No surface 5001 is among these chunks; the list must be kept as it stands, whether or not
    // its targets exist.
    obj.setsurfaceid(1, 5001);
    chunks.push_back(chunkof(obj));

    // Mixes a line ending of CR and LF with a bare LF and ends in a newline, three things that
    // splitting a script into lines could lose.
    chunks.push_back(rawchunk("SC3D", {';', 's', '3', 'd', '\r', '\n', 'L', '\n'}));
    return chunks;
}

std::vector<chunk> meshchunks() {
    vek::object o;
    o.createpoints(7); // two triangles and a point that belongs to none
    for (unsigned long i = 0; i < 7; ++i) {
        o.setpoint(i, {float(i), -float(i), 0.5f});
        o.setpointtexture(i, {0.25f, 0.75f});
        o.setpointcolor(i, {1, 0, 0, 1});
        // Gives each point another partner, 0 to 3, 1 to 4 and on to 6 to 2, so the seven entries
        // are all different and none names its own point.
        o.setpointshare(i, (i + 3) % 7);
    }
    // Front and back get different numbers on the second triangle, so the expected pair [1, 2]
    // would show a swap.
    o.setpolysurfacefront(1, 1);
    o.setpolysurfaceback(1, 2);
    o.createmorphsets(2);
    // The last point of the last morph set, where a wrong stride or count would be noticed first.
    o.setmorphpoint(1, 6, {9, 9, 9});
    o.createsurfacelist(3);
    o.setoriginal(true);
    chunk mesh;
    o.writefilechunk(mesh);
    vek::surface s(5000, 0.0f, 1.0f, 0, 0);
    s.setmedianame(4000);
    vek::media m(4000, 0.0f, 1.0f, 0, 0);
    m.setfilename("Host Video 2");
    // The mesh comes first, and the test below reads it as chunk 0.
    return {mesh, chunkof(s), chunkof(m)};
}

class effectjsontest : public vektest::tempfoldertest {
  protected:
    // File to source to file; the source read back from disk, so the text form is covered too.
    void expectroundtrip(std::filesystem::path const& file) {
        std::filesystem::path const source = temp.path() / (file.filename().string() + ".json");
        // The prefix goes in front so that the extension stays: writechunkfile refuses a name
        // whose extension does not fit the format.
        std::filesystem::path const again = temp.path() / ("again-" + file.filename().string());
        std::ostringstream out, err;
        ASSERT_EQ(vektool::convertcommand({file.string(), source.string()}, out, err), 0)
            << err.str();
        ASSERT_EQ(vektool::convertcommand({source.string(), again.string()}, out, err), 0)
            << err.str();
        // Compares whole files, so the magic, the sizes and the order of the chunks are covered
        // along with their contents.
        EXPECT_EQ(bytesof(again), bytesof(file)) << file;
    }

    json sourceof(std::filesystem::path const& file) {
        return vektool::readchunkfile(file.string());
    }

    // The message convert gives for a source holding text.
    std::string convertmessage(std::string const& text, char const* out = "out.vek") {
        std::filesystem::path const source = temp.writefile("bad.json", text);
        std::ostringstream o, err;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot
        // stand in a function that returns a string.
        EXPECT_EQ(vektool::convertcommand({source.string(), (temp.path() / out).string()}, o, err),
                  1);
        return err.str();
    }
};

TEST_F(effectjsontest, everyshippedeffectandmeshgivesitsbytesback) {
    int count = 0;
    for (auto const& entry :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(VEK_PRODUCT_DIR))) {
        std::string const ext = entry.path().extension().string();
        if (ext == ".vek" || ext == ".vko") {
            expectroundtrip(entry.path());
            ++count;
        }
    }
    // Keeps the test from passing without having converted anything, as it would if the product
    // folder were empty.
    EXPECT_GE(count, 5);
}

TEST_F(effectjsontest, everykindofchunkgivesitsbytesback) {
    std::filesystem::path const file = temp.path() / "every.vek";
    writechunks(file, "VEKE", everykind());
    expectroundtrip(file);

    json const source = sourceof(file);
    json const& chunks = source["chunks"];
    ASSERT_EQ(chunks.size(), 12u);
    for (json const& entry : chunks) {
        // Hex data is the fallback for chunks that fields cannot give back, so its presence
        // anywhere but in FXD1 would mean that a known chunk was not understood.
        bool const bytesonly = entry["chunk"] == "FXD1";
        EXPECT_EQ(entry.contains("data"), bytesonly) << entry.dump();
    }
    EXPECT_EQ(chunks[0]["name"], "Every \xe2\x82\xac"
                                 "lement"); // the euro sign
    EXPECT_EQ(chunks[0]["desc"], "with \xc3\xa9 and \xc2\x81");
    // JSON has no NaN, so one with a payload is written as the hex digits of its bits.
    EXPECT_EQ(chunks[2]["flightrotation"], "0x7FC00123");
    EXPECT_EQ(chunks[2]["blurcount"], 4000000000ul);
    // Compared as text: the float nearest to 0.7 must appear in its short form and not with the
    // digits of its double value. Being key 0, it also shows that the keys were not sorted by
    // time.
    EXPECT_EQ(chunks[3]["keys"][0]["time"].dump(), "0.7");
    EXPECT_EQ(chunks[3]["keys"][1]["type"], "linear");
    EXPECT_EQ(chunks[3]["keys"][2]["type"], 7);
    EXPECT_EQ(chunks[4]["plugid"], "Fx");
    EXPECT_EQ(chunks[6]["maintainoriginal"], false);
    EXPECT_EQ(chunks[8]["textname"], "Director");
    EXPECT_EQ(chunks[10]["surfaces"], json::array({5000, 5001}));
    // The script is split at LF alone: the CR stays at the end of its line, and the empty last
    // string stands for the newline at the end.
    EXPECT_EQ(chunks[11]["script"], json::array({";s3d\r", "L", ""}));
}

TEST_F(effectjsontest, aneffectthelibrarywritesgivesitsbytesback) {
    vek::effect e;
    e.setname("Written");
    vek::camera* cam = new vek::camera(6000, 0.0f, 1.0f, 0, 0);
    // The first argument is the type number of the element's list: 5 for cameras, 1 for envelopes,
    // 0 for options.
    e.addelement(5, cam);
    vek::envelope* env = new vek::envelope(2000, 0.0f, 1.0f, 6000, 0);
    env->setattribute(1);
    vek::envkey k(1);
    k.setvalue(0, 30.0f);
    env->insertkey(k);
    e.addelement(1, env);
    e.addelement(0, new vek::options(1000, 0.0f, 1.0f, 0, 0));
    std::filesystem::path const file = temp.path() / "written.vek";
    ASSERT_TRUE(e.write(standard(file)));
    expectroundtrip(file);
}

TEST_F(effectjsontest, meshimageandoptionfilesgivetheirbytesback) {
    std::filesystem::path const mesh = temp.path() / "m.vko";
    writechunks(mesh, "VEKO", meshchunks());
    expectroundtrip(mesh);
    json const source = sourceof(mesh);
    EXPECT_EQ(source["format"], "vek mesh");
    EXPECT_EQ(source["chunks"][0]["morphsets"].size(), 2u);
    EXPECT_EQ(source["chunks"][0]["triangles"][1], json::array({1, 2}));

    vekutil::image picture;
    picture.type = 32;
    picture.rowalign = 1;
    picture.width = picture.bufwidth = 5;
    picture.height = picture.bufheight = 1;
    picture.createbuffer();
    picture.buffer[4] = 200;
    std::filesystem::path const image = temp.path() / "p.vki";
    ASSERT_TRUE(picture.writefile(vektool::standardpath(image.string()).c_str()));
    expectroundtrip(image);
    // Five pixels of one byte each make one row of ten hex digits; the byte set to 200 is c8, and
    // the untouched ones are 00.
    EXPECT_EQ(sourceof(image)["chunks"][0]["pixels"], json::array({"00000000c8"}));

    vek::options o;
    o.setshadows(false);
    std::filesystem::path const opt = temp.path() / "default.opt";
    writechunks(opt, "OPT2", {chunkof(o)});
    expectroundtrip(opt);
}

TEST_F(effectjsontest, chunksthefieldswouldnotgivebackarekeptasbytes) {
    vek::surface s;
    chunk tail = chunkof(s);
    // As a field-by-field source has no place for this byte, it would come back as zero; the whole
    // chunk has to be kept as bytes instead.
    tail.data[tail.size - 1] = 9; // a byte that carries nothing is not zero
    vek::options o;
    chunk flag = chunkof(o);
    // Read as a flag, 2 is simply true, and the stored value would be lost on the way back.
    flag.data[18] = 2; // the reverse flag stored as 2
    // The first is an all-zero chunk of 84 bytes under an older camera id; the last, below, is a
    // header of two bytes, too short to hold its fields.
    std::vector<chunk> chunks = {rawchunk("CAM1", std::vector<unsigned char>(84, 0)), tail, flag,
                                 rawchunk("HED2", {1, 0})};
    std::filesystem::path const file = temp.path() / "odd.vek";
    writechunks(file, "VEKE", chunks);
    expectroundtrip(file);
    json const source = sourceof(file);
    for (json const& entry : source["chunks"]) {
        EXPECT_TRUE(entry.contains("data")) << entry.dump();
    }
}

TEST_F(effectjsontest, ashortsourcetakesthedefaultsofnewelements) {
    std::filesystem::path const source = temp.writefile(
        "short.json",
        R"({"format": "vek effect", "chunks": [{"chunk": "HED2", "name": "S"}, {"chunk": "IMG1"},
            {"chunk": "CAM2", "name": 6000}]})");
    std::filesystem::path const built = temp.path() / "short.vek";
    std::ostringstream out, err;
    ASSERT_EQ(vektool::convertcommand({source.string(), built.string()}, out, err), 0) << err.str();
    // The same effect built through the library, with nothing set but the names. Equal bytes show
    // that a field left out of a source gets the value a new element has.
    vek::effect e;
    e.setname("S");
    e.addelement(5, new vek::camera(6000, 0.0f, 1.0f, 0, 0));
    std::filesystem::path const written = temp.path() / "library.vek";
    ASSERT_TRUE(e.write(standard(written)));
    EXPECT_EQ(bytesof(built), bytesof(written));
}

TEST_F(effectjsontest, nativeabsolutepathsarestoredinthelibrarysform) {
    std::filesystem::path const source = temp.writefile(
        "paths.json",
        R"({"format": "vek effect", "chunks": [{"chunk": "HED2", "name": "P"}, {"chunk": "IMG1"},
            {"chunk": "MED1", "name": 4000, "filename": "/opt/fx/logo.png"},
            {"chunk": "MED1", "name": 4001, "filename": "{prodpath}:images:a.tga"},
            {"chunk": "OBJ1", "name": 8000, "filename": "/opt/fx/meshes/box.vko"}]})");
    std::filesystem::path const built = temp.path() / "paths.vek";
    std::ostringstream out, err;
    ASSERT_EQ(vektool::convertcommand({source.string(), built.string()}, out, err), 0) << err.str();
    json const chunks = sourceof(built)["chunks"];
    // The leading slash turns into Z: and the other slashes into colons, while the path that is
    // already in the library's form, in the next line, stays as it is.
    EXPECT_EQ(chunks[2]["filename"], "Z:opt:fx:logo.png");
    EXPECT_EQ(chunks[3]["filename"], "{prodpath}:images:a.tga");
    EXPECT_EQ(chunks[4]["filename"], "Z:opt:fx:meshes:box.vko");
}

struct badsource {
    char const* text;
    char const* message; // part of what convert says after the file's name
};

TEST_F(effectjsontest, abadsourcegetsamessagenamingthefileandtheplace) {
    // The cases run from broken syntax through missing, misnamed and mistyped fields to wrong
    // counts: ten values where nine is the limit, or no uvs for a mesh of one point, which asks
    // for "1 entries". Each expected text includes the path of the field where there is one.
    badsource const cases[] = {
        {"{\"format\": \"vek effect\",\n \"chunks\": [}", "bad.json:2:13: "},
        {R"({"chunks": []})", "bad.json: the field \"format\" is missing"},
        {R"({"format": "vek movie", "chunks": []})", "bad.json: format: expected \"vek effect\""},
        {R"({"format": "vek effect", "chunks": [{"chunk": "CAM2", "fovy": "wide"}]})",
         "bad.json: chunks[0].fovy: expected a number"},
        {R"({"format": "vek effect", "chunks": [{"chunk": "CAM2", "name": 70000}]})",
         "bad.json: chunks[0].name: expected a whole number from 0 to 65535"},
        {R"({"format": "vek effect", "chunks": [{"chunk": "OBJ1", "keypos": {"postion": [1, 2, 3]}}]})",
         "bad.json: chunks[0].keypos: unknown field \"postion\""},
        {R"({"format": "vek effect", "chunks": [{"chunk": "SRF1", "textname": "日本"}]})",
         "bad.json: chunks[0].textname: holds a character that Windows-1252 cannot store"},
        {R"({"format": "vek effect", "chunks": [{"chunk": "XYZ1", "size": 3}]})",
         "bad.json: chunks[0]: the fields of a \"XYZ1\" chunk are not known"},
        {R"({"format": "vek effect", "chunks": [{"chunk": "ENV1", "keys": [{"values": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]}]}]})",
         "bad.json: chunks[0].keys[0].values: expected an array of at most 9 numbers"},
        {R"({"format": "vek effect", "chunks": [{"chunk": "ABCD", "data": "0g"}]})",
         "bad.json: chunks[0].data: expected hex digits"},
        {R"({"format": "vek mesh", "chunks": [{"chunk": "OBF1", "points": [[0, 0, 0]], "uvs": []}]})",
         "bad.json: chunks[0].uvs: expected an array of 1 entries"},
    };
    for (badsource const& c : cases) {
        // The output name is made to fit the format, so the fault in the source is the one thing
        // there is to report.
        std::string const message = convertmessage(
            c.text,
            std::string(c.text).find("vek mesh") != std::string::npos ? "out.vko" : "out.vek");
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // rfind with a start of 0 can match at the beginning alone, so this tests that the message
        // starts with the prefix.
        EXPECT_EQ(message.rfind("vek: ", 0), 0u) << message;
    }
}

TEST_F(effectjsontest, anoutputwhoseextensiondoesnotfittheformatisrefused) {
    struct mismatch {
        char const* format;
        char const* out;
        char const* message;
    } const cases[] = {
        {"vek mesh", "out.vek", "a mesh source becomes a .vko file: the name must end in .vko"},
        {"vek effect", "out.png", "an effect source becomes a .vek file"},
        {"vek effect", "out", "the name must end in .vek"},
        {"vek image", "out.opt", "the name must end in .vki"},
    };
    for (mismatch const& c : cases) {
        // An empty chunk list is a valid source, so the extension is the only fault.
        std::string const message = convertmessage(
            std::string(R"({"format": ")") + c.format + R"(", "chunks": []})", c.out);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // The extension is checked before the bytes are put together, so no file may appear, not
        // even an empty one.
        EXPECT_FALSE(std::filesystem::exists(temp.path() / c.out)) << c.out;
    }
}

TEST_F(effectjsontest, adamagedormissingfilegetsamessagenamingit) {
    std::filesystem::path const file = temp.path() / "cut.vek";
    writechunks(file, "VEKE", {rawchunk("ABCD", {1, 2, 3, 4})});
    // Takes two of the four data bytes away while the chunk's header still announces four, so the
    // scan finds the end too early.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 2);
    std::ostringstream out, err;
    EXPECT_EQ(vektool::convertcommand({file.string(), (temp.path() / "c.json").string()}, out, err),
              1);
    EXPECT_NE(err.str().find("cut.vek: is damaged: the file ends inside chunk 1"),
              std::string::npos)
        << err.str();

    // A fresh stream, so that the earlier message cannot satisfy this check.
    std::ostringstream err2;
    std::string const missing = (temp.path() / "none.vek").string();
    EXPECT_EQ(vektool::convertcommand({missing, (temp.path() / "n.json").string()}, out, err2), 1);
    EXPECT_NE(err2.str().find("none.vek: cannot be opened"), std::string::npos) << err2.str();

    // Longer than four bytes, so the reading of the magic succeeds and it is the lookup of the
    // format that fails.
    std::filesystem::path const text = temp.writefile("notes.vek", "just words");
    std::ostringstream err3;
    EXPECT_EQ(
        vektool::convertcommand({text.string(), (temp.path() / "t.json").string()}, out, err3), 1);
    EXPECT_NE(err3.str().find("is not an effect, mesh, image or option defaults file"),
              std::string::npos);
}

// A write cut short by the system (here the file size limit of the shell, which stands in for a
// full disk) leaves the old file as it was, no scratch file, and names the system's reason.
TEST_F(effectjsontest, awritethatfailsleavestheoldfileandgivesthesystemsreason) {
    std::filesystem::path const effect =
        std::filesystem::path(VEK_PRODUCT_DIR) / "effects" / "3D" / "Cube.vek";
    std::filesystem::path const work = temp.path() / "work";
    std::filesystem::create_directories(work);
    temp.writefile("work/cube.json", "the old source");
    // The limit of one block makes a longer write fail. Going over it would normally end the
    // process by a signal; the trap ignores that signal, and the ignoring is inherited by the
    // tool, so the write returns the error "File too large" instead.
    vektest::commandoutcome const run =
        vektest::runcommand("trap '' XFSZ; ulimit -f 1; '" + std::string(VEK_TOOL) + "'", work,
                            temp.path(), "convert '" + effect.string() + "' cube.json");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("vek: cube.json: cannot be written: File too large"), std::string::npos)
        << run.err;
    EXPECT_EQ(temp.readfile("work/cube.json"), "the old source");
    // The old source must be the only entry left in the folder; a scratch file from the failed
    // write would show up here.
    for (auto const& entry : std::filesystem::directory_iterator(work)) {
        EXPECT_EQ(entry.path().filename(), "cube.json");
    }
}

TEST(jsonsource, akeygiventwiceisrefused) {
    vektest::tempfolder temp;
    // Both fovy keys stand on the second line of the text. The place reported is that of the
    // second one, at 2:21, since it is found as occurrence 2 of the key.
    std::filesystem::path const source = temp.writefile(
        "twice.json", R"({"format": "vek effect", "chunks": [{"chunk": "CAM2", "name": 6000,
        "fovy": 40, "fovy": 60}]})");
    std::ostringstream out, err;
    EXPECT_EQ(
        vektool::convertcommand({source.string(), (temp.path() / "t.vek").string()}, out, err), 1);
    EXPECT_NE(err.str().find("twice.json:2:"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("the key \"fovy\" is given twice"), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "t.vek"));
}

// None of these files exists, which does not matter: the names are judged before a file is opened,
// so the status is 2 for wrong arguments and not 1.
TEST_F(effectjsontest, convertwantsonesourceandonefile) {
    std::ostringstream out, err;
    EXPECT_EQ(vektool::convertcommand({"a.vek"}, out, err), 2);
    EXPECT_EQ(vektool::convertcommand({"a.vek", "b.vek"}, out, err), 2);
    EXPECT_EQ(vektool::convertcommand({"a.json", "b.json"}, out, err), 2);
}

TEST(floatvalue, everyfloatreadsbacktothebit) {
    // The edges of the type: negative zero, the smallest denormal, the largest finite number, both
    // infinities and a negative NaN with a payload. 16777217 is 2 to the 24th plus 1, which a
    // float cannot hold, so the literal is already rounded to 16777216.
    float const values[] = {0.1f,
                            -0.0f,
                            1e-45f,
                            3.4028235e38f,
                            41.1121f,
                            1.0f / 3.0f,
                            16777217.0f,
                            0.31f,
                            std::bit_cast<float>(0x7F800000u),
                            std::bit_cast<float>(0xFF800000u),
                            std::bit_cast<float>(0xFFC00001u)};
    for (float v : values) {
        // Goes through text and the parser, because a value that is right in memory may still lose
        // digits when it is printed.
        json const j = json::parse(vektool::floatvalue(v).dump());
        float back = 0.0f;
        ASSERT_TRUE(vektool::tofloat(j, back)) << j.dump();
        // The bits are compared because a NaN is unequal to itself and -0.0 equals 0.0, so a
        // comparison of floats would be wrong both ways.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(v)) << j.dump();
    }
    EXPECT_EQ(vektool::floatvalue(0.1f).dump(), "0.1");
    EXPECT_EQ(vektool::floatvalue(std::bit_cast<float>(0x7FC00000u)), "nan");
}

TEST(textvalue, everybytehasitsowncharacter) {
    std::string all;
    // Includes the zero byte, which would end a C string, and the bytes without a character in
    // Windows-1252. dump also throws on invalid UTF-8, so textvalue has to encode them all.
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    json const j = json::parse(vektool::textvalue(all).dump());
    std::string back;
    ASSERT_TRUE(vektool::totext(j.get<std::string>(), back));
    EXPECT_EQ(back, all);
}

} // namespace

namespace {

TEST(quotedtext, isutf8withcontrolsescaped) {
    struct testcase {
        std::string bytes;
        char const* shown;
    } const cases[] = {
        {"Cube Spin", "\"Cube Spin\""},
        {"caf\xE9 \x80", "\"caf\xC3\xA9 \xE2\x82\xAC\""},
        {"a\x1b[31mred\x07", "\"a\\u001B[31mred\\u0007\""},
        {"tab\there\nnew", "\"tab\\u0009here\\u000Anew\""},
        {"del\x7f c1\x81\x9d", "\"del\\u007F c1\\u0081\\u009D\""},
        {"say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""},
        {"", "\"\""},
    };
    for (testcase const& c : cases) {
        EXPECT_EQ(vektool::quotedtext(c.bytes), c.shown);
    }
}

} // namespace
