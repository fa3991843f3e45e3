// Kdenlive's description of a vek transition.
#include "tools/vek/kdenlivedescription.h"

#include "plugins/frei0r/parameters.h"
#include "tools/vek/jsonvalue.h"

namespace vektool {

namespace {

// UTF-8 with the characters XML gives a meaning escaped.
std::string xmltext(std::string const& bytes) {
    // The conversion comes first, so the loop sees UTF-8. Bytes of multi-byte characters are all
    // 0x80 or above and cannot match a case. A single pass keeps the ampersands it inserts from
    // being escaped again.
    std::string const utf8 = textvalue(bytes).get<std::string>();
    std::string out;
    for (char const c : utf8) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string number(double value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

// A parameter chosen from a list of values, shown by their names.
std::string listparameter(int index, char const* values, char const* names, char const* title) {
    // Name and default come from the plug-in's own table and so follow it. values (split by
    // semicolons) and names (split by commas) must match in order and count, and none of the texts
    // is escaped here.
    vekfrei0r::parameter const& p = vekfrei0r::parameters[index];
    return std::string("    <parameter type=\"list\" name=\"") + p.name + "\" default=\"" +
           number(p.initial) + "\" paramlist=\"" + values + "\">\n        <paramlistdisplay>" +
           names + "</paramlistdisplay>\n        <name>" + title + "</name>\n    </parameter>\n";
}

} // namespace

std::string kdenlivefilename(std::string const& modulename) {
    return "frei0r_" + modulename + ".xml";
}

std::string kdenlivedescription(std::string const& modulename, std::string const& title,
                                std::string const& description) {
    using vekfrei0r::parameters;
    // Serves as both tag and id. The module name goes in as it is, without xmltext, so it must
    // hold no character that XML gives a meaning.
    std::string const tag = "frei0r." + modulename;
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE kpartgui>\n";
    xml += "<transition tag=\"" + tag + "\" id=\"" + tag + "\" type=\"videotransition\">\n";
    xml += "    <name>" + xmltext(title) + "</name>\n";
    xml += "    <description>" + xmltext(description) + "</description>\n";
    xml += "    <author>vek</author>\n";
    // The range is what the user sees and the keyframes hold what the plug-in gets: factor 100
    // makes 100 on the slider a progress of 1. The default puts 0 at frame 0 and 1 at the end.
    xml += std::string("    <parameter type=\"animated\" name=\"") +
           parameters[vekfrei0r::progressindex].name +
           "\" min=\"0\" max=\"100\" default=\"0=0;%out=1\" factor=\"100\">\n"
           "        <name>Progress</name>\n    </parameter>\n";
    xml += std::string("    <parameter type=\"bool\" name=\"") +
           parameters[vekfrei0r::reverseindex].name + "\" default=\"0\">\n" +
           "        <name>Reverse</name>\n    </parameter>\n";
    // Values pair with names by position: 0 is Draft, 0.5 Normal and 1 Best. A new step needs an
    // entry in both lists, here and in the antialiasing below.
    xml += listparameter(vekfrei0r::qualityindex, "0;0.5;1", "Draft,Normal,Best", "Quality");
    xml += listparameter(vekfrei0r::antialiasindex, "0;0.25;0.5;0.75;1",
                         "The effect's own,None,2 x 2,3 x 3,4 x 4", "Antialiasing");
    xml += "</transition>\n";
    return xml;
}

} // namespace vektool
