// Paths, folder search, attributes, folders and file moves on POSIX systems.
#include "vek/platform/files.h"

#include "vek/platform/posix/replace.h"
#include "vek/platform/searchorder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vek::platform {

namespace {

bool isseparator(char c) {
    return c == '\\' || c == '/';
}

// Compares against plain ASCII ranges, so the locale has no say and no byte of a multibyte
// character passes for a drive letter.
bool isdriveletter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Folds ASCII letters only; bytes above 0x7f come back unchanged, so other letters in a name must
// match byte for byte.
unsigned char lower(char c) {
    return (unsigned char)(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// An unset variable and an empty one both give an empty string, which the callers take as "not
// mapped".
std::string environment(std::string const& name) {
    char const* value = std::getenv(name.c_str());
    return value == nullptr ? std::string() : std::string(value);
}

// "x:" and "X:" both read VEK_DRIVE_X. A drive without a folder is unmapped, except Z, which falls
// back to the native root.
std::string drivefolder(char letter) {
    std::string folder = environment(std::string("VEK_DRIVE_") + upper(letter));
    // The root is made whole, not assigned from a literal: GCC 12 at -O3 warns falsely
    // (-Wrestrict) about the copy that assigning a literal inlines.
    if (folder.empty() && upper(letter) == 'Z') {
        return std::string(1, '/');
    }
    return folder;
}

// Appends the items of a system-form remainder to a native folder, dropping "." and empty
// items and letting ".." climb no lower than `floor` items.
std::string joinitems(std::string base, std::string_view rest, std::size_t floor) {
    std::vector<std::string_view> items;
    std::size_t start = 0;
    // Running up to and including rest.size() takes in the last item when no separator follows it;
    // an empty item found there is dropped like the others.
    while (start <= rest.size()) {
        std::size_t stop = start;
        while (stop < rest.size() && !isseparator(rest[stop])) {
            ++stop;
        }
        std::string_view const item = rest.substr(start, stop - start);
        if (item == "..") {
            // At the floor a ".." is dropped rather than refused: with floor 2,
            // "server\share\..\..\x" keeps both leading names and ends as server/share/x.
            if (items.size() > floor) {
                items.pop_back();
            }
        } else if (!item.empty() && item != ".") {
            items.push_back(item);
        }
        start = stop + 1;
    }
    // A mapping written as "/x/root/" loses its last slash, so the loop below puts exactly one
    // before each item. A base of "/" is left whole.
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    for (std::string_view const item : items) {
        if (base.back() != '/') {
            base += '/';
        }
        base += item;
    }
    // A closing separator is kept only behind an item: "X:\a\" gives /x/root/a/, but "X:\" gives
    // /x/root. Having an item also proves that rest is not empty, as back() requires.
    if (!items.empty() && isseparator(rest.back()) && base.back() != '/') {
        base += '/';
    }
    return base;
}

// A mapped folder as an absolute, normal path without a trailing "/" (except the root).
std::string normalfolder(std::string const& folder) {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(folder, ec);
    if (ec) {
        return std::string();
    }
    // Normalizing works on the text alone: "/a/b/../c" becomes "/a/c" without looking at the disk,
    // so links are not resolved and the path need not exist.
    std::string normal = path.lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') {
        normal.pop_back();
    }
    return normal;
}

// The part of `full` below `folder`, without its leading "/"; false when it is not below it.
bool below(std::string const& full, std::string const& folder, std::string& rest) {
    // The root already ends in its slash, so the test below for a "/" behind the folder would look
    // one character too far.
    if (folder == "/") {
        rest = full.substr(1);
        return true;
    }
    if (full.compare(0, folder.size(), folder) != 0) {
        return false;
    }
    if (full.size() == folder.size()) {
        rest.clear();
        return true;
    }
    // "/x/rootother" begins with "/x/root" but is a sibling of it, not a part; the character after
    // the prefix tells them apart.
    if (full[folder.size()] != '/') {
        return false;
    }
    rest = full.substr(folder.size() + 1);
    return true;
}

std::string backslashed(std::string rest) {
    std::replace(rest.begin(), rest.end(), '/', '\\');
    return rest;
}

// Splits the time in UTC. When gmtime_r cannot convert it, the result is a default datetime.
datetime calendar(std::int64_t seconds) {
    std::time_t const t = std::time_t(seconds);
    std::tm parts{};
    datetime out;
    if (::gmtime_r(&t, &parts) == nullptr) {
        return out;
    }
    out.year = std::int16_t(parts.tm_year + 1900);
    out.month = std::int16_t(parts.tm_mon + 1);
    out.day = std::int16_t(parts.tm_mday);
    out.hour = std::int16_t(parts.tm_hour);
    out.minute = std::int16_t(parts.tm_min);
    out.second = std::int16_t(parts.tm_sec);
    return out;
}

// Matches without regard to ASCII case, "*" standing for any run of characters and "?" for one
// byte. "*.*" is let through first because it also has to match names without a dot.
bool matches(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*") {
        return true;
    }
    std::size_t p = 0, n = 0;
    // The last "*" and the place in the name where its run ends. On a mismatch the run grows by
    // one and matching restarts behind the star: "*.vek" on "a.b.vek" fails at "b", then succeeds
    // from the second dot.
    std::size_t star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

// A backslash or colon is legal in a native name but is syntax in the system form, so such a name
// could not be mapped back.
bool expressible(std::string_view name) {
    return name.find_first_of("\\:") == std::string_view::npos;
}

// Splits a system-form pattern into its folder (system form) and its last item.
bool splitpattern(std::string const& pattern, std::string& folder, std::string& last) {
    auto const separator = pattern.find_last_of("\\/");
    if (separator != std::string::npos) {
        // The separator stays with the folder: "X:\*.vek" splits into "X:\" and "*.vek". Without
        // any separator, "X:*.vek" splits behind the colon.
        folder = pattern.substr(0, separator + 1);
        last = pattern.substr(separator + 1);
        return true;
    }
    if (pattern.size() >= 2 && isdriveletter(pattern[0]) && pattern[1] == ':') {
        folder = pattern.substr(0, 2);
        last = pattern.substr(2);
        return true;
    }
    return false;
}

// Reads the whole folder at once. A folder that cannot be opened gives an empty list, just like
// one without a match.
std::vector<direntry> listfolder(std::string const& native, std::string const& pattern) {
    std::vector<direntry> entries;
    DIR* folder = ::opendir(native.c_str());
    if (folder == nullptr) {
        return entries;
    }
    while (dirent const* entry = ::readdir(folder)) {
        std::string_view const name = entry->d_name;
        if (!expressible(name) || !matches(pattern, name)) {
            continue;
        }
        struct stat st;
        // Flag 0 follows links, so a link to a folder counts as a folder. An entry whose stat
        // fails is still listed, as a non-folder.
        bool const isfolder =
            ::fstatat(::dirfd(folder), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        entries.push_back(direntry{std::string(name), isfolder});
    }
    ::closedir(folder);
    // readdir promises no order, so the entries are sorted before a search walks them.
    std::sort(entries.begin(), entries.end(), listedbefore);
    return entries;
}

// Copies the bytes of one open file to another.
bool copybytes(int from, int to) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // Zero bytes mean the end of the source and success; a negative count is a read error.
            return got == 0;
        }
        char const* p = buffer.data();
        // write may take fewer bytes than offered, so the rest is offered again until the block is
        // done.
        while (got > 0) {
            ssize_t const put = ::write(to, p, std::size_t(got));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                return false;
            }
            p += put;
            got -= put;
        }
    }
}

// Writes a copy of a regular native file over a native target, atomically.
bool replacewithcopy(std::string const& from, std::string const& to) {
    int const source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        return false;
    }
    struct stat st;
    posix::replacement r;
    // The checks run in this order so that a replacement is begun only for a readable, regular
    // source; a failure here leaves nothing to finish.
    bool done = ::fstat(source, &st) == 0 && S_ISREG(st.st_mode) && posix::beginreplace(to, r);
    if (!done) {
        ::close(source);
        return false;
    }
    done = copybytes(source, r.fd);
    ::close(source);
    // Mode and times go on after the bytes, since writing would change the modification time
    // again.
    if (done && !r.temp.empty()) {
        struct timespec const times[2] = {st.st_atim, st.st_mtim};
        ::fchmod(r.fd, st.st_mode & 07777);
        ::futimens(r.fd, times);
    }
    // finishreplace comes first in the condition so that it also runs after a failed copy and is
    // told of the failure through done.
    return posix::finishreplace(r, done) && done;
}

// Opening for reading is enough for fsync, and it is the only way to open a folder, which
// renamefile may also have moved.
bool syncentry(std::string const& native) {
    int const fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool const synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

// A snapshot of the matching entries and the index of the next one to hand out. searchfirst
// creates it and the caller gives it back through searchclose.
struct dirsearch {
    std::vector<direntry> entries;
    std::size_t next = 0;
};

// Accepts drive paths and paths with two leading separators; others, such as relative ones, return
// false. On false, native is left as it was.
bool nativepath(std::string const& systempath, std::string& native) {
    std::string const& s = systempath;
    if (s.size() >= 2 && isdriveletter(s[0]) && s[1] == ':') {
        std::string const folder = drivefolder(s[0]);
        if (folder.empty()) {
            return false;
        }
        native = joinitems(folder, std::string_view(s).substr(2), 0);
        return true;
    }
    if (s.size() >= 2 && isseparator(s[0]) && isseparator(s[1])) {
        std::string const root = environment("VEK_NETWORK_ROOT");
        if (root.empty()) {
            return false;
        }
        // The floor of 2 keeps server and share in place, so ".." cannot lead to another share.
        native = joinitems(root, std::string_view(s).substr(2), 2);
        return true;
    }
    return false;
}

// The reverse of nativepath: tries each drive and the network root, and takes the mapped folder
// that lies deepest above the path. An empty string means that there is no system form.
std::string systemform(std::string const& native) {
    std::string const full = normalfolder(native);
    if (full.empty()) {
        return std::string();
    }
    // normalfolder drops a closing slash, so it is noted here and put back at the end.
    bool const trailing = full != "/" && native.size() > 1 && native.back() == '/';
    std::string best, bestrest;
    std::size_t bestlength = 0;
    bool found = false;
    auto consider = [&](std::string const& prefix, std::string const& folder, bool needsrest) {
        std::string const normal = folder.empty() ? folder : normalfolder(folder);
        std::string rest;
        if (normal.empty() || !below(full, normal, rest) || (needsrest && rest.empty())) {
            return;
        }
        // With X at /x/root and Y at /x, "/x/root/a" becomes "X:\a", as 7 characters beat 2. On
        // equal length the first one tried stays, so earlier letters win and drives go before the
        // network root.
        if (!found || normal.size() > bestlength) {
            found = true;
            best = prefix;
            bestrest = rest;
            bestlength = normal.size();
        }
    };
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        consider(std::string(1, letter) + ":\\", drivefolder(letter), false);
    }
    // The network root itself has no system form, since "\\" alone names no server; it needs a
    // remainder.
    consider("\\\\", environment("VEK_NETWORK_ROOT"), true);
    if (!found || !expressible(bestrest)) {
        return std::string();
    }
    std::string result = best + backslashed(bestrest);
    // With an empty remainder the prefix "X:\" already ends in a backslash.
    if (trailing && !bestrest.empty()) {
        result += '\\';
    }
    return result;
}

std::string systemfolder() {
    return systemform("/usr/lib");
}

// Returns null when the pattern has no folder part, the folder is not mapped or nothing matches,
// so a search that is returned has already filled first.
dirsearch* searchfirst(std::string const& systempattern, direntry& first) {
    std::string folder, last, native;
    if (!splitpattern(systempattern, folder, last) || !nativepath(folder, native)) {
        return nullptr;
    }
    auto* search = new dirsearch{listfolder(native, last)};
    if (!searchnext(search, first)) {
        delete search;
        return nullptr;
    }
    return search;
}

bool searchnext(dirsearch* search, direntry& next) {
    if (search == nullptr || search->next >= search->entries.size()) {
        return false;
    }
    next = search->entries[search->next++];
    return true;
}

void searchclose(dirsearch* search) {
    delete search;
}

bool getattributes(std::string const& systempath, attributes& out) {
    std::string native;
    if (!nativepath(systempath, native)) {
        return false;
    }
    struct statx sx;
    // Flag 0 follows a link to its target, so size, mode and times are those of the target.
    if (::statx(AT_FDCWD, native.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        return false;
    }
    out.folder = S_ISDIR(sx.stx_mode);
    // Looks at the owner's write bit only, not at whether this process may write.
    out.writable = (sx.stx_mode & S_IWUSR) != 0;
    out.size = sx.stx_size;
    out.modified = calendar(sx.stx_mtime.tv_sec);
    // Not every file system records a creation time; the mask tells whether one was returned, and
    // the modification time stands in otherwise.
    out.created = (sx.stx_mask & STATX_BTIME) != 0 ? calendar(sx.stx_btime.tv_sec) : out.modified;
    return true;
}

// The process umask narrows 0777. Parents are not created, and a folder that already exists counts
// as failure.
bool makefolder(std::string const& systempath) {
    std::string native;
    return nativepath(systempath, native) && ::mkdir(native.c_str(), 0777) == 0;
}

bool copyfile(std::string const& from, std::string const& to) {
    std::string source, target;
    return nativepath(from, source) && nativepath(to, target) && replacewithcopy(source, target);
}

bool deletefile(std::string const& systempath) {
    std::string native;
    return nativepath(systempath, native) && !posix::isprotected(native) &&
           ::unlink(native.c_str()) == 0;
}

bool renamefile(std::string const& from, std::string const& to) {
    std::string source, target;
    struct stat st;
    // lstat describes a link itself, which is also what rename moves.
    if (!nativepath(from, source) || !nativepath(to, target) || ::lstat(source.c_str(), &st) != 0) {
        return false;
    }
    // Has to come before the rename, which would replace an existing target.
    if (posix::isprotected(target)) {
        return false;
    }
    if (::rename(source.c_str(), target.c_str()) == 0) {
        // The result covers the syncs too, so false does not prove that the file is still in its
        // old place.
        bool synced = syncentry(target) && posix::syncparent(target);
        if (posix::parentof(source) != posix::parentof(target)) {
            // Two folders changed, so both are synced. The call stands before "synced" so that it
            // runs even if an earlier sync failed.
            synced = posix::syncparent(source) && synced;
        }
        return synced;
    }
    // EXDEV means that the paths lie on different file systems. Only a regular file is then moved
    // by copying; folders and links are refused.
    if (errno != EXDEV || !S_ISREG(st.st_mode) || !replacewithcopy(source, target)) {
        return false;
    }
    // The source goes only after the copy has been finished, so a failed copy leaves it in place.
    return ::unlink(source.c_str()) == 0 && posix::syncparent(source);
}

} // namespace vek::platform
