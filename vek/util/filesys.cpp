// Paths in the standard form with path macros, and the file-system operations on them.
#include "vek/util/filesys.h"

#include "vek/platform/files.h"

#include <string>
#include <vector>

namespace vekutil {

namespace {

// Converts paths between the colon form and the backslash form by string substitution and passes
// the system form on to vek::platform. The public methods turn their text arguments into
// std::string, let the helpers here do the work and wrap the result again. Both conversions share
// one process-wide macro table, which expands keys in one direction and puts them back in the
// other. The system macro is added on the first conversion that needs the table, so even a plain
// conversion can change it and must not run beside another thread's call.
struct macro {
    std::string name;
    std::string key; // "{" name "}:"
    std::string value;
};

// Entries in ascending order of their names under the text comparison.
struct macrotable {
    std::vector<macro> entries;
    // Set by whichever comes first, a caller's addpath of system or ensuresystem, so a value the
    // caller registered earlier is not overwritten by the platform's folder.
    bool hassystem = false;
};

// A local static is built on first use, so the table is ready even for calls made while other
// static objects are being initialised.
macrotable& macros() {
    static macrotable table;
    return table;
}

std::string str(text const& t) {
    return std::string(t.cstring());
}

text totext(std::string const& s) {
    return text(s.c_str());
}

void store(std::string const& name, std::string const& value) {
    auto& entries = macros().entries;
    text const key(name.c_str());
    auto at = entries.begin();
    // Stops at the first entry for which compare does not give 1, which is either the entry of
    // this name or the place that keeps the order. Both conversions visit macros in this order, so
    // it affects their results.
    while (at != entries.end() && text(at->name.c_str()).compare(key) == 1) {
        ++at;
    }
    if (at != entries.end() && at->name == name) {
        at->value = value;
    } else {
        entries.insert(at, macro{name, "{" + name + "}:", value});
    }
    if (name == "system") {
        macros().hassystem = true;
    }
}

// Declared ahead because ensuresystem and standardof call each other.
std::string standardof(std::string const& path, bool withmacros);

void ensuresystem() {
    if (macros().hassystem) {
        return;
    }
    // Passing false keeps standardof from calling back into ensuresystem, which would recurse
    // without end while hassystem is still unset. A folder C:\Windows is stored as C:Windows: with
    // the closing colon that a folder value needs.
    store("system", standardof(vek::platform::systemfolder(), false) + ":");
}

std::string systemof(std::string path) {
    if (path.empty()) {
        return path;
    }
    ensuresystem();
    // One pass in name order, replacing the first occurrence of each key. A value may therefore
    // contain the key of a macro visited later, but one visited earlier stays unexpanded.
    for (macro const& m : macros().entries) {
        auto const at = path.find(m.key);
        if (at != std::string::npos) {
            path.replace(at, m.key.size(), m.value);
        }
    }
    std::size_t start = 0;
    // A colon in second place marks a drive. C:Apps:a.tga first becomes C:\Apps:a.tga, and start 3
    // keeps the loop below from changing the drive's own colon.
    if (path.size() >= 2 && path[1] == ':') {
        if (path.size() < 3 || path[2] != '\\') {
            path.insert(2, 1, '\\');
        }
        // Other paths are network paths, so server:share:f becomes \\server\share\f. A path that
        // still begins with a brace holds an unregistered macro and gets no prefix.
        start = 3;
    } else if (path[0] != '{') {
        path.insert(0, "\\\\");
        start = 2;
    }
    for (std::size_t i = start; i < path.size(); ++i) {
        if (path[i] == ':') {
            path[i] = '\\';
        }
    }
    return path;
}

std::string standardof(std::string const& path, bool withmacros) {
    if (path.empty()) {
        return path;
    }
    std::size_t i = path.compare(0, 2, "\\\\") == 0 ? 2 : 0;
    std::string out;
    out.reserve(path.size());
    for (; i < path.size(); ++i) {
        char const c = path[i];
        // Drops the drive's colon because the backslash after it becomes one: C:\Apps\a.tga turns
        // into C:Apps:a.tga and not C::Apps:a.tga.
        if (c == ':' && i + 1 < path.size() && path[i + 1] == '\\') {
            continue;
        }
        out += c == '\\' ? ':' : c;
    }
    if (!withmacros) {
        return out;
    }
    ensuresystem();
    for (macro const& m : macros().entries) {
        // An empty value would be found at position 0 and put its key in front of every path, so
        // it is skipped. Otherwise C:Windows:a.txt with the value C:Windows: becomes
        // {system}:a.txt.
        auto const at = m.value.empty() ? std::string::npos : out.find(m.value);
        if (at != std::string::npos) {
            out.replace(at, m.value.size(), m.key);
        }
    }
    return out;
}

unsigned long itemcount(std::string const& path) {
    if (path.empty()) {
        return 0;
    }
    unsigned long count = 1;
    // Leaves out the last character, so a folder's closing colon does not count as another item:
    // C:Apps: has 2 items and C:Apps:a.tga has 3.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        count += path[i] == ':';
    }
    return count;
}

// Skips index colons and returns the text up to the next one. After a closing colon start equals
// the length, where substr gives an empty string instead of throwing.
std::string item(std::string const& path, unsigned long index) {
    std::size_t start = 0;
    for (unsigned long k = 0; k < index; ++k) {
        auto const colon = path.find(':', start);
        if (colon == std::string::npos) {
            return std::string();
        }
        start = colon + 1;
    }
    auto const stop = path.find(':', start);
    return path.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
}

std::string filenameof(std::string const& path) {
    unsigned long const count = itemcount(path);
    // The test for 0 keeps count - 1 from wrapping to a huge index.
    return count == 0 ? std::string() : item(path, count - 1);
}

// The position of the last c that is not the final character, or npos.
std::size_t lastinside(std::string const& s, char c) {
    // The length test also guards the unsigned subtraction, which would wrap for shorter strings.
    return s.size() < 2 ? std::string::npos : s.rfind(c, s.size() - 2);
}

// For C:Apps:a.tga this gives C:Apps: and for the folder C:Apps: it gives C:, since the closing
// colon is not taken as a separator.
std::string folderof(std::string const& path) {
    auto const colon = lastinside(path, ':');
    return colon == std::string::npos ? std::string() : path.substr(0, colon + 1);
}

// The folder of a previous search result: a folder result's own parent is built from its items.
std::string folderofresult(std::string const& found) {
    // A result ending in a colon is itself a folder, so its last item is dropped: C:Apps:Fx: gives
    // C:Apps:, the folder being searched.
    if (found.empty() || found.back() != ':') {
        return folderof(found);
    }
    std::string folder;
    unsigned long const count = itemcount(found);
    for (unsigned long k = 0; k + 1 < count; ++k) {
        folder += item(found, k) + ":";
    }
    return folder;
}

text resultof(std::string const& folder, vek::platform::direntry const& entry) {
    return totext(folder + entry.name + (entry.folder ? ":" : ""));
}

bool isdotentry(std::string const& name) {
    return name == "." || name == "..";
}

// The order has to match the arrays in fileinfo, and the reference to an array of six makes a
// different length fail to compile.
void copytime(vek::platform::datetime const& from, std::int16_t (&to)[6]) {
    to[0] = from.year;
    to[1] = from.month;
    to[2] = from.day;
    to[3] = from.hour;
    to[4] = from.minute;
    to[5] = from.second;
}

} // namespace

bool filesys::addpath(text const& name, text const& path) {
    store(str(name), str(path));
    return true;
}

text filesys::tosystem(text const& path) {
    return totext(systemof(str(path)));
}

text filesys::tostandard(text const& path) {
    return totext(standardof(str(path), true));
}

unsigned long filesys::getitemcount(text const& path) {
    return itemcount(str(path));
}

text filesys::getitem(text const& path, unsigned long index) {
    return totext(item(str(path), index));
}

text filesys::getfilename(text const& path) {
    return totext(filenameof(str(path)));
}

text filesys::getbasename(text const& path) {
    std::string name = filenameof(str(path));
    // Cuts at the last dot, so a.b.tga gives a.b. A dot at the very end does not count, and such a
    // name is returned whole.
    auto const dot = lastinside(name, '.');
    return totext(dot == std::string::npos ? name : name.substr(0, dot));
}

text filesys::getextension(text const& path) {
    std::string const p = str(path);
    auto const dot = lastinside(p, '.');
    return totext(dot == std::string::npos ? std::string() : p.substr(dot + 1));
}

text filesys::getpath(text const& path) {
    return totext(folderof(str(path)));
}

void* filesys::findfirst(text const& pattern, text& found) {
    std::string const p = str(pattern);
    vek::platform::direntry entry;
    vek::platform::dirsearch* search = vek::platform::searchfirst(systemof(p), entry);
    if (search == nullptr) {
        return nullptr;
    }
    // If the search runs out among the dot entries, it is closed here, because the caller gets
    // null and has no handle to finish.
    while (isdotentry(entry.name)) {
        if (!vek::platform::searchnext(search, entry)) {
            vek::platform::searchclose(search);
            return nullptr;
        }
    }
    // The folder comes from the pattern in its standard form, so a macro in the pattern also
    // appears in the results.
    found = resultof(folderof(p), entry);
    return search;
}

bool filesys::findnext(void* handle, text& found) {
    vek::platform::direntry entry;
    if (!vek::platform::searchnext(static_cast<vek::platform::dirsearch*>(handle), entry)) {
        return false;
    }
    // The folder is recovered from the previous result, so the caller must pass found back
    // unchanged between calls. When the search runs out, the handle stays open until findfinish.
    found = resultof(folderofresult(str(found)), entry);
    return true;
}

void filesys::findfinish(void* handle) {
    vek::platform::searchclose(static_cast<vek::platform::dirsearch*>(handle));
}

bool filesys::getinfo(text const& path, fileinfo& info) {
    vek::platform::attributes a;
    if (!vek::platform::getattributes(systemof(str(path)), a)) {
        // On failure the flags and size are cleared, but the two times keep whatever the caller's
        // structure held.
        info.exists = info.writable = info.isfile = info.isfolder = 0;
        info.filesize = 0;
        return false;
    }
    info.exists = 1;
    info.writable = a.writable ? 1 : 0;
    info.isfile = a.folder ? 0 : 1;
    info.isfolder = a.folder ? 1 : 0;
    info.filesize = std::uint32_t(a.size);
    copytime(a.created, info.created);
    copytime(a.modified, info.modified);
    return true;
}

bool filesys::makefolder(text const& path) {
    return vek::platform::makefolder(systemof(str(path)));
}

bool filesys::makepath(text const& path) {
    std::string const p = str(path);
    if (p.empty()) {
        return false;
    }
    // The first item is a drive, server or macro and is not created. For C:Apps:Fx: the loop tries
    // C:Apps: and then C:Apps:Fx:, parents first, since makefolder creates one level at a time.
    std::string sofar = item(p, 0) + ":";
    unsigned long const count = itemcount(p);
    for (unsigned long k = 1; k < count; ++k) {
        sofar += item(p, k) + ":";
        vek::platform::attributes ignored;
        if (!vek::platform::getattributes(systemof(sofar), ignored)) {
            // The result is ignored, so true from makepath does not prove that the folders exist.
            // A caller that depends on them finds out when it opens or creates something inside.
            vek::platform::makefolder(systemof(sofar));
        }
    }
    return true;
}

bool filesys::copyfile(text const& from, text const& to) {
    return vek::platform::copyfile(systemof(str(from)), systemof(str(to)));
}

bool filesys::deletefile(text const& path) {
    return vek::platform::deletefile(systemof(str(path)));
}

// Both paths are converted separately, so either may begin with a macro, as in copyfile.
bool filesys::renamefile(text const& from, text const& to) {
    return vek::platform::renamefile(systemof(str(from)), systemof(str(to)));
}

} // namespace vekutil
