// The configuration store's files on POSIX systems: folders from the environment, flock, and
// replacement by a synced temporary file renamed over the old one.
#include "vek/platform/posix/configstore.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace vek::platform {

namespace {

// Locates the store files, reads them, and changes them by replacing the whole file. An update
// makes the folders, takes the lock, reads the current bytes, lets the editor decide, and then
// writes, syncs and renames a temporary file. The lock spans the reading as well as the writing,
// so each change builds on the one before it. It also lets all writers share one fixed temporary
// name. Readers need no lock, because a rename shows them either the old file or the new one.
constexpr char const* machinefolder = "/etc/vek";

// An unset variable and an empty one both give an empty string, so callers treat them alike.
std::string environment(char const* name) {
    char const* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string homefolder() {
    std::string home = environment("HOME");
    if (!home.empty()) {
        return home;
    }
    std::vector<char> buffer(16384);
    passwd entry;
    passwd* found = nullptr;
    // The call can return 0 and still leave found null when the user has no entry, so both are
    // tested. The folder name points into buffer and is copied into the returned string before
    // buffer goes away.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        return found->pw_dir;
    }
    return {};
}

std::string userfolder() {
    std::string const config = environment("XDG_CONFIG_HOME");
    // A relative folder would change with the working folder, so it is passed over in favour of
    // the home folder.
    if (!config.empty() && config[0] == '/') {
        return config + "/vek";
    }
    std::string const home = homefolder();
    return home.empty() ? std::string() : home + "/.config/vek";
}

// "/etc/vek/user.reg" gives "/etc/vek", "/vek" gives "/" and "user.reg" gives ".". Both "/" and
// "." give themselves, which ends the recursion in makefolders.
std::string folderof(std::string const& path) {
    auto const slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Closes a descriptor when it goes out of scope.
class descriptor {
  public:
    // Takes ownership of fd; a negative value from a failed open is accepted and never closed.
    explicit descriptor(int fd) : fd(fd) {}
    ~descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    descriptor(descriptor const&) = delete;
    descriptor& operator=(descriptor const&) = delete;
    int get() const { return fd; }
    // Closes now and reports whether the close succeeded, which matters after writing.
    bool close() {
        // The number is forgotten before closing, so the destructor cannot close it again after
        // the system has reused it for another file.
        int const old = fd;
        fd = -1;
        return ::close(old) == 0;
    }

  private:
    int fd;
};

int openretrying(char const* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        // O_CLOEXEC matters for the lock file too: a program started meanwhile would otherwise
        // inherit the descriptor and keep the flock held.
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool makefolders(std::string const& folder) {
    struct stat info;
    if (::stat(folder.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode);
    }
    std::string const parent = folderof(folder);
    // Parents come first: for "/a/b/c" with only "/a" present, the calls climb to "/a", then make
    // "b" and then "c".
    if (parent != folder && !makefolders(parent)) {
        return false;
    }
    // EEXIST counts as success because another process may make the folder between the stat and
    // this call.
    return ::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

configread readall(int fd, std::string& bytes) {
    std::string content;
    char block[65536];
    for (;;) {
        ssize_t const got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return configread::failed;
        }
        if (got == 0) {
            break;
        }
        content.append(block, std::size_t(got));
    }
    // The caller's string is set only after a complete read, so a failure leaves it untouched.
    bytes = std::move(content);
    return configread::found;
}

bool writeall(int fd, std::string const& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the data: if 65536 of 100000 bytes go out, the next round
        // starts at offset 65536 with 34464 left.
        ssize_t const put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        done += std::size_t(put);
    }
    return true;
}

bool syncfolder(std::string const& folder) {
    descriptor fd(openretrying(folder.c_str(), O_RDONLY | O_DIRECTORY));
    return fd.get() >= 0 && ::fsync(fd.get()) == 0;
}

// Writes bytes to a temporary file beside path and renames it over path. The new file takes
// the permissions of the old one, or the usual ones of a new file when there is none.
bool replacefile(std::string const& path, std::string const& bytes) {
    struct stat old;
    bool const keepmode = ::stat(path.c_str(), &old) == 0;
    std::string const temporary = path + ".tmp";
    // A temporary file left by a writer that died is discarded, permissions and all.
    ::unlink(temporary.c_str());
    descriptor fd(openretrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666));
    if (fd.get() < 0) {
        return false;
    }
    // The order matters: the data must be on disk before the rename, or a crash could leave the
    // store's name on incomplete content. The mode is set explicitly because the one given to open
    // is reduced by the umask.
    bool const written = (!keepmode || ::fchmod(fd.get(), old.st_mode & 07777) == 0) &&
                         writeall(fd.get(), bytes) && ::fsync(fd.get()) == 0 && fd.close();
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return syncfolder(folderof(path));
}

// Holds an exclusive flock on a lock file for its lifetime.
class filelock {
  public:
    // Waits until any other holder is done; closing fd on destruction gives the lock up. The lock
    // file stays in place, since deleting it would let two processes lock different files of the
    // same name.
    explicit filelock(std::string const& path)
        : fd(openretrying(path.c_str(), O_RDWR | O_CREAT, 0666)) {
        if (fd.get() < 0) {
            return;
        }
        int result;
        do {
            result = ::flock(fd.get(), LOCK_EX);
        } while (result != 0 && errno == EINTR);
        held = result == 0;
    }
    bool locked() const { return held; }

  private:
    descriptor fd;
    bool held = false;
};

} // namespace

std::string configfilepath(configroot root) {
    char const* name = root == configroot::user      ? "user.reg"
                       : root == configroot::classes ? "classes.reg"
                                                     : "machine.reg";
    std::string folder = environment("VEK_REGISTRY");
    if (folder.empty()) {
        folder = root == configroot::user ? userfolder() : std::string(machinefolder);
    }
    return folder.empty() ? std::string() : folder + "/" + name;
}

configread readconfigfile(std::string const& path, std::string& bytes) {
    descriptor fd(openretrying(path.c_str(), O_RDONLY));
    if (fd.get() < 0) {
        // ENOTDIR means that a plain file stands where a folder is expected, so the store file
        // cannot exist either.
        return errno == ENOENT || errno == ENOTDIR ? configread::missing : configread::failed;
    }
    return readall(fd.get(), bytes);
}

bool updateconfigfile(std::string const& path, configeditor const& edit) {
    if (path.empty() || !makefolders(folderof(path))) {
        return false;
    }
    // The lock needs a file of its own: the store file is replaced by the rename, and a lock on it
    // would stay with the old one.
    filelock lock(path + ".lock");
    if (!lock.locked()) {
        return false;
    }
    std::string current;
    configread const state = readconfigfile(path, current);
    if (state == configread::failed) {
        return false;
    }
    std::string replacement;
    std::string const* existing = state == configread::found ? &current : nullptr;
    switch (edit(existing, replacement)) {
    case configchange::refuse:
        return false;
    case configchange::keep:
        return true;
    case configchange::replace:
        break;
    }
    // Equal content skips the write, but a missing file is still created, even from an empty
    // replacement.
    if (existing && replacement == current) {
        return true;
    }
    return replacefile(path, replacement);
}

} // namespace vek::platform
