// POSIX helpers shared by the file layer: atomic replacement of files and syncing of folders.
#include "vek/platform/posix/replace.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vek::platform::posix {

namespace {

std::string basenameof(std::string const& native) {
    auto const slash = native.find_last_of('/');
    return slash == std::string::npos ? native : native.substr(slash + 1);
}

// Follows a link to the file behind it, since a rename onto the link would replace the link
// itself. When the link cannot be resolved, its own path is returned.
std::string resolvelink(std::string const& native) {
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return native;
    }
    char resolved[PATH_MAX];
    if (::realpath(native.c_str(), resolved) == nullptr) {
        return native;
    }
    return resolved;
}

// A name unlikely to be taken; O_EXCL settles any collision.
std::string candidatename(std::string const& target, unsigned attempt) {
    static unsigned long counter = 0;
    auto const now = std::chrono::steady_clock::now().time_since_epoch().count();
    unsigned long const mix = (unsigned long)now ^ (++counter << 20) ^ attempt;
    std::string const folder = parentof(target);
    // The new file must lie in the target's folder, because rename cannot move a file from one
    // file system to another.
    return folder + "/." + basenameof(target) + ".vek-" + std::to_string(::getpid()) + "-" +
           std::to_string(mix % 1000000007UL);
}

} // namespace

std::string parentof(std::string const& native) {
    auto const slash = native.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // The root folder keeps its slash: "/a" gives "/", while "/a/b" gives "/a".
    return slash == 0 ? "/" : native.substr(0, slash);
}

bool isprotected(std::string const& native) {
    struct stat st;
    if (::stat(native.c_str(), &st) != 0) {
        return false;
    }
    return S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0;
}

bool beginreplace(std::string const& target, replacement& r) {
    r = replacement{};
    r.target = resolvelink(target);
    struct stat st;
    bool const exists = ::stat(r.target.c_str(), &st) == 0;
    if (exists && (S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0)) {
        return false;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        // A device cannot be swapped by a rename, so temp stays empty, which tells finishreplace
        // that there is nothing to move.
        r.fd = ::open(r.target.c_str(), O_WRONLY | O_CLOEXEC);
        return r.fd >= 0;
    }
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string const name = candidatename(r.target, attempt);
        r.fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (r.fd >= 0) {
            r.temp = name;
            // The umask may have cut the mode given to open, so the old permissions are set on the
            // descriptor.
            if (exists) {
                ::fchmod(r.fd, st.st_mode & 07777);
            }
            return true;
        }
        // Only a taken name is worth another attempt.
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

bool finishreplace(replacement& r, bool keep) {
    int const fd = r.fd;
    r.fd = -1;
    if (r.temp.empty()) {
        return ::close(fd) == 0 || !keep;
    }
    // The data must be on disk before the rename; otherwise a crash could leave the target's name
    // on an incomplete file.
    bool done = keep && ::fsync(fd) == 0;
    // close stands first so that it runs even when the sync failed.
    done = ::close(fd) == 0 && done;
    done = done && ::rename(r.temp.c_str(), r.target.c_str()) == 0;
    if (!done) {
        ::unlink(r.temp.c_str());
        // Without keep, removing the file was the aim, so this reports success.
        return !keep;
    }
    // The new file is in place; a folder that refuses to sync does not undo that.
    syncparent(r.target);
    return true;
}

bool syncparent(std::string const& native) {
    // A folder's entries are synced through a descriptor of the folder, for which reading access
    // is enough.
    int const fd = ::open(parentof(native).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool const synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace vek::platform::posix
