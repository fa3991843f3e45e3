// `vek info FILE...`: what an effect, mesh, image or option file, or a TGA picture, holds.
#include "tools/vek/infocommand.h"

#include <cstdio>
#include <map>

#include "plugins/pictures/picturefile.h"
#include "tools/vek/effectjson.h"
#include "tools/vek/jsonerror.h"
#include "tools/vek/jsonvalue.h"
#include "vek/util/image.h"

namespace vektool {

namespace {

// Prints a readable account of each file named in the arguments. A path is first tried as a chunk
// file, which is read into a JSON tree and described entry by entry, the chunk id choosing the
// fields to show; anything else goes to the picture reader. Small helpers turn single JSON values
// into text for both the header and the element lines. Failures arrive as jsonerror in the loop
// over the files, which reports them and goes on with the next file.
std::string number(json const& v) {
    float f = 0.0f;
    // Integers are printed in full, since %g keeps six digits and would turn 16777217 into
    // 1.67772e+07.
    if (v.is_number_integer()) {
        return v.dump();
    }
    if (!tofloat(v, f)) {
        return "?";
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(f));
    return buf;
}

// Gives an array as "(0, 0, -5)", and an empty one as "()".
std::string numbers(json const& v) {
    std::string s = "(";
    for (std::size_t i = 0; i < v.size(); ++i) {
        s += (i == 0 ? "" : ", ") + number(v[i]);
    }
    return s + ")";
}

// A value that is no string, or whose text cannot be converted, shows as an empty pair of quotes
// instead of stopping the account.
std::string quoted(json const& v) {
    std::string bytes;
    return v.is_string() && totext(v.get<std::string>(), bytes) ? quotedtext(bytes) : "\"\"";
}

// A code outside the list, such as the 0 that imageline passes when the field is absent, gives a
// phrase and not an error.
char const* pixeltype(unsigned type) {
    switch (type) {
    case 1:
        return "RGB";
    case 2:
        return "BGR";
    case 16:
        return "RGBA";
    case 18:
        return "BGRA";
    case 20:
        return "ABGR";
    case 24:
        return "ARGB";
    case 32:
        return "one channel";
    case 64:
        return "four-byte pixels";
    default:
        return "no pixel type";
    }
}

// Absent fields count as 0, so an entry without a size reads "empty". Width 8, height 6, type 18
// and row order 2 give "8 x 6, BGRA, top-down".
std::string imageline(json const& e) {
    unsigned const width = e.value("width", 0u);
    unsigned const height = e.value("height", 0u);
    if (width == 0 || height == 0) {
        return "empty";
    }
    return std::to_string(width) + " x " + std::to_string(height) + ", " +
           pixeltype(e.value("type", 0u)) + (e.value("roworder", 0u) == 2 ? ", top-down" : "");
}

// Both keys must be present, because indexing a constant JSON object does not add a missing one.
std::string span(json const& e) {
    return "[" + number(e["start"]) + " .. " + number(e["end"]) + "]";
}

// An id of 0 means no link. Each part starts with a comma so that it can follow the span directly:
// modify 8000 with parent 0 gives ", acts on 8000".
std::string links(json const& e) {
    std::string s;
    if (e.value("modify", 0u) != 0) {
        s += ", acts on " + e["modify"].dump();
    }
    if (e.value("parent", 0u) != 0) {
        s += ", child of " + e["parent"].dump();
    }
    return s;
}

std::string placement(json const& k) {
    return "at " + numbers(k["position"]) + ", turned " + numbers(k["rotation"]) + ", scaled " +
           numbers(k["scale"]);
}

// An absent key reads as off.
std::string onoff(json const& e, char const* key) {
    return std::string(key) + (e.value(key, false) ? " on" : " off");
}

// The ids handled here are the ones elementkind lists, and describeentry asks elementkind first. A
// new element needs an entry in both: without a kind it is not printed, and without a case here
// its detail line is empty.
std::string elementdetail(std::string const& id, json const& e) {
    if (id == "OPT2") {
        return onoff(e, "lighting") + ", " + onoff(e, "shine") + ", " + onoff(e, "shadows") + ", " +
               onoff(e, "reverse") + ", antialias " + e["antialias"].dump() + ", holds " +
               number(e["holdstart"]) + " and " + number(e["holdend"]);
    }
    if (id == "ENV1") {
        json const& keys = e["keys"];
        std::string s = "drives channel " + e["attribute"].dump() + " of " + e["modify"].dump() +
                        " through " + std::to_string(keys.size()) + " keys";
        // One indented line for each key, such as "0.5: (0, 0, -5, 0, -45, 0, 1, 1, 1) spline". A
        // key type that is not a string is printed as its raw value.
        for (json const& k : keys) {
            s += "\n      " + number(k["time"]) + ": " + numbers(k["values"]) + " " +
                 (k["type"].is_string() ? k["type"].get<std::string>() : k["type"].dump());
        }
        return s;
    }
    if (id == "MED1") {
        return "source " + quoted(e["filename"]) + ", interpret " + e["interpret"].dump() +
               ", play rate " + number(e["playrate"]);
    }
    if (id == "SRF1") {
        std::string s =
            "colour " + numbers(e["color"]) + ", luminosity " + numbers(e["luminosity"]);
        // A medianame of 0 means the surface has no texture, so nothing is said of one.
        if (e.value("medianame", 0u) != 0) {
            s += ", texture from " + e["medianame"].dump();
        }
        return s + (e.value("doublesided", false) ? ", double-sided" : "");
    }
    if (id == "CAM2") {
        return placement(e["keypos"]) + ", field of view " + number(e["fovy"]) + ", near " +
               number(e["near"]) + ", far " + number(e["far"]);
    }
    if (id == "LIT2") {
        return "type " + e["lighttype"].dump() + ", colour " + numbers(e["color"]) + ", " +
               placement(e["keypos"]);
    }
    if (id == "OBJ1") {
        return "mesh " + quoted(e["filename"]) + ", surfaces " + e["surfaces"].dump() + ", " +
               placement(e["keypos"]) + ", dissolve " + number(e["dissolve"]) +
               (e.value("transition", false) ? ", transition object" : "");
    }
    return "";
}

char const* elementkind(std::string const& id) {
    // Built on the first call and kept. The null result for an unknown id lets describeentry use
    // the call as its condition.
    static std::map<std::string, char const*> const kinds = {
        {"OPT2", "options"}, {"ENV1", "envelope"}, {"MED1", "media"}, {"SRF1", "surface"},
        {"CAM2", "camera"},  {"LIT2", "light"},    {"OBJ1", "object"}};
    auto const it = kinds.find(id);
    return it == kinds.end() ? nullptr : it->second;
}

void describemesh(json const& e, std::ostream& out) {
    json const& points = e["points"];
    float low[3] = {0, 0, 0};
    float high[3] = {0, 0, 0};
    for (std::size_t i = 0; i < points.size(); ++i) {
        for (int a = 0; a < 3; ++a) {
            float v = 0.0f;
            // Reset for each coordinate, so that no value carries over from the one before.
            tofloat(points[i][a], v);
            // The first point sets both bounds. Starting from the zeros would pull the origin into
            // the box: x values 3 and 5 would give 0 .. 5 instead of 3 .. 5.
            low[a] = i == 0 || v < low[a] ? v : low[a];
            high[a] = i == 0 || v > high[a] ? v : high[a];
        }
    }
    out << "  mesh: " << points.size() << " points, " << e["triangles"].size() << " triangles, "
        << e["morphsets"].size() << " morph sets, " << e["surfacecount"].dump() << " surfaces\n";
    if (!points.empty()) {
        // A float printed with %g takes at most 12 characters, so six of them and the 33
        // characters of fixed text come to 105.
        char buf[160];
        std::snprintf(buf, sizeof buf, "  extent: x %g .. %g, y %g .. %g, z %g .. %g\n",
                      double(low[0]), double(high[0]), double(low[1]), double(high[1]),
                      double(low[2]), double(high[2]));
        out << buf;
    }
}

void describeentry(json const& e, std::ostream& out) {
    std::string const id = e["chunk"].get<std::string>();
    // Tested before the id, because an entry kept as raw data has its bytes here and is not to be
    // read field by field, whatever its id.
    if (e.contains("data")) {
        std::size_t bytes = 0;
        for (json const& line : e["data"]) {
            // Two hex digits make one byte, so a line of 64 characters adds 32.
            bytes += line.get<std::string>().size() / 2;
        }
        out << "  chunk \"" << id << "\": " << bytes << " bytes, kept as they are\n";
    } else if (id == "HED2") {
        out << "  name " << quoted(e["name"]) << ", best position " << number(e["bestpct"])
            << (e.value("transition", false) ? ", a transition" : "") << "\n";
        // Empty texts are left out, so a header without a description or allow list takes one
        // line.
        if (!e["desc"].get<std::string>().empty()) {
            out << "  description " << quoted(e["desc"]) << "\n";
        }
        if (!e["allow"].get<std::string>().empty()) {
            out << "  allow " << quoted(e["allow"]) << "\n";
        }
    } else if (id == "IMG1") {
        out << "  picture: " << imageline(e) << "\n";
    } else if (id == "PLG1") {
        out << "  plug-in " << quoted(e["plugid"]) << " stores the next chunk\n";
    } else if (id == "SC3D") {
        out << "  real-time script of " << e["script"].size() << " lines\n";
    } else if (id == "OBF1") {
        // The mesh prints its own lines; the elements below share one layout of kind, id, name,
        // span and links. An id without a kind prints nothing.
        describemesh(e, out);
    } else if (char const* kind = elementkind(id)) {
        out << "  " << kind << " " << e["name"].dump() << " " << quoted(e["textname"]) << " "
            << span(e) << links(e) << "\n      " << elementdetail(id, e) << "\n";
    }
}

void describechunkfile(std::string const& path, std::ostream& out) {
    // The whole file is read before the first line goes out, so a file that fails to read leaves
    // no partial account.
    json const source = readchunkfile(path);
    sourceformat const* format = formatbyname(source["format"].get<std::string>());
    json const& chunks = source["chunks"];
    out << path << ": " << format->what << " file (\"" << format->magic << "\"), " << chunks.size()
        << " chunks\n";
    for (json const& e : chunks) {
        describeentry(e, out);
    }
}

// A picture file: its kind, size, pixel type and row order. False when the file is no picture
// of a kind the picture reader knows.
bool describepicture(std::string const& path, std::ostream& out) {
    vekutil::text const name(standardpath(path).c_str());
    std::vector<unsigned char> bytes;
    std::string problem;
    // A file that cannot be read throws with the reader's reason, while one of an unknown kind
    // returns false, which lets infocommand word that message itself.
    if (!vekpictures::readbytes(path, bytes, problem)) {
        throw jsonerror(path + ": " + problem);
    }
    // The kind is judged from both the contents and the name, before any decoding is tried.
    char const* const kind = vekpictures::picturekind(bytes, name);
    if (kind == nullptr) {
        return false;
    }
    vekutil::image picture;
    if (!vekpictures::readpicture(name, picture, problem)) {
        throw jsonerror(path + ": " + problem);
    }
    out << path << ": " << kind << " picture, " << picture.width << " x " << picture.height << ", "
        << pixeltype(picture.type) << ", "
        << (picture.roworder == 2 ? "top row first" : "bottom row first") << "\n";
    return true;
}

} // namespace

std::string infousage() {
    return "usage: vek info FILE...\n"
           "\n"
           "Tells what each FILE holds: an effect (.vek), mesh (.vko), image (.vki) or option\n"
           "defaults (.opt) file chunk by chunk, or the size and kind of a TGA, PNG or JPEG\n"
           "picture. Texts from the files are printed in double quotes, control characters\n"
           "escaped.\n"
           "\n"
           "Exit status: 0 every file read, 1 a file could not be read, 2 no file given.\n";
}

int infocommand(std::vector<std::string> const& args, std::ostream& out, std::ostream& err) {
    // Help is recognised only as the sole argument; next to others, "--help" is taken as a file
    // name.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        out << infousage();
        return 0;
    }
    if (args.empty()) {
        err << infousage();
        return 2;
    }
    // Once set to 1 this stays so, and a later readable file does not hide an earlier failure.
    int result = 0;
    for (std::string const& path : args) {
        try {
            if (ischunkfile(path)) {
                describechunkfile(path, out);
            } else if (!describepicture(path, out)) {
                throw jsonerror(path + ": is not an effect, mesh, image or option defaults file, "
                                       "nor a TGA, PNG or JPEG picture");
            }
        } catch (jsonerror const& e) {
            err << "vek: " << e.what() << "\n";
            result = 1;
        }
    }
    return result;
}

} // namespace vektool
