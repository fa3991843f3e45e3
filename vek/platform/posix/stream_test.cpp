// Tests of chunk files under faults: full devices, file-size limits, crashes and lost renames.
#include "vek/platform/stream.h"

#include "tests/testsupport/tempfolder.h"
#include "vek/util/file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vekutil::chunk;
using vekutil::file;

// Drives the chunk file class through drive X, mapped to a temporary folder, and checks what is
// left on disk after something goes wrong. A save is started over an existing file holding
// "previous", then hit by a size limit, a process exit or the loss of its temporary file, and the
// old content must survive. Further tests write to device files and read back a file cut short.
// Errors are compared as the numbers that the class reports.
std::uint32_t const magic = vekutil::chunkid("VEKE");

// The constant byte lets the reading test recognise chunk data by its first and last byte.
chunk filled(std::uint32_t size) {
    chunk c;
    c.id = vekutil::chunkid("DATA");
    c.size = size;
    c.allocate();
    std::memset(c.data, 0x42, size);
    return c;
}

// The order is whatever the directory gives, so callers compare a single name, look for one or
// count them.
std::vector<std::string> names(fs::path const& folder) {
    std::vector<std::string> out;
    for (auto const& e : fs::directory_iterator(folder)) {
        out.push_back(e.path().filename().string());
    }
    return out;
}

class faults : public vektest::tempfoldertest {
  protected:
    // Built after the base class, whose temp it needs; it makes "X:" paths land in that folder.
    vektest::scopedenv drive{"VEK_DRIVE_X", temp.path().string()};
};

// Writes beyond the limit fail at once (EFBIG) instead of raising SIGXFSZ.
class filesizelimit {
  public:
    explicit filesizelimit(rlim_t bytes) {
        // Ignored before the limit drops, because the signal's default action would end the test
        // process.
        previoushandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        // Lowers just the soft limit; the hard one stays, so the destructor may raise the soft one
        // again.
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Undoes the constructor in reverse: the limit goes back first, so the signal is still ignored
    // while the low limit holds.
    ~filesizelimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previoushandler);
    }

  private:
    rlimit previous;
    void (*previoushandler)(int);
};

TEST_F(faults, FailedWriteReportsAtOnceAndKeepsThePreviousFile) {
    temp.writefile("save.vek", "previous");
    file f;
    f.create("X:save.vek", magic, 1);
    ASSERT_EQ(f.geterror(), 0);
    {
        filesizelimit limit(4096);
        EXPECT_EQ(f.writechunk(filled(1000)), 0);
        // The first chunk fits in 4096 bytes; these 8000 more cannot, and the error must show on
        // this call, not at close.
        EXPECT_EQ(f.writechunk(filled(8000)), 7);
        EXPECT_EQ(f.geterror(), 7);
    }
    // Once a write has failed the file has a hole; later chunks are refused too.
    EXPECT_EQ(f.writechunk(filled(10)), 7);
    f.close();
    EXPECT_EQ(f.geterror(), 7);
    EXPECT_EQ(temp.readfile("save.vek"), "previous");
    // The abandoned replacement must leave no file of its own behind.
    EXPECT_EQ(names(temp.path()), std::vector<std::string>{"save.vek"});
}

TEST_F(faults, CrashDuringSaveKeepsThePreviousFile) {
    temp.writefile("save.vek", "previous");
    pid_t const child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        file f;
        f.create("X:save.vek", magic, 1);
        for (int i = 0; i < 100; ++i) {
            // The child gets 100 chunks of 1000 bytes out but never calls close, and _exit runs no
            // destructors, so the replacement stays unfinished as in a crash.
            f.writechunk(filled(1000));
        }
        ::_exit(f.geterror() == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Shows that the child's writes succeeded; otherwise the old content could have survived
    // merely because nothing was written.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(temp.readfile("save.vek"), "previous");
}

TEST_F(faults, LostReplacementIsReportedByClose) {
    temp.writefile("save.vek", "previous");
    file f;
    f.create("X:save.vek", magic, 1);
    ASSERT_EQ(f.writechunk(filled(10)), 0);
    // Deletes whatever the save put beside the target, so that close has nothing left to move into
    // place.
    for (auto const& name : names(temp.path())) {
        if (name != "save.vek") {
            fs::remove(temp.path() / name);
        }
    }
    f.close();
    EXPECT_EQ(f.geterror(), 7);
    EXPECT_EQ(temp.readfile("save.vek"), "previous");
}

TEST_F(faults, DevicesAreWrittenInPlaceAndNeverRead) {
    if (!fs::is_character_file("/dev/full") || !fs::is_character_file("/dev/null")) {
        GTEST_SKIP() << "no /dev/full or /dev/null";
    }
    vektest::scopedenv dev("VEK_DRIVE_D", "/dev");
    auto const before = names("/dev");
    file f;
    f.create("D:full", magic, 1);
    // On a full device, create itself must already fail, and the chunk after it is refused as
    // well.
    EXPECT_EQ(f.geterror(), 5);
    EXPECT_EQ(f.writechunk(filled(1)), 7);
    f.create("D:null", magic, 1);
    EXPECT_EQ(f.geterror(), 0);
    EXPECT_EQ(f.writechunk(filled(100)), 0);
    f.close();
    EXPECT_EQ(f.geterror(), 0);
    // The last argument 0 opens for reading, as in the big-file test; a device must be turned down
    // then.
    f.create("D:null", magic, 0);
    EXPECT_EQ(f.geterror(), 2);
    // An equal count shows that no temporary file was left in /dev.
    EXPECT_EQ(names("/dev").size(), before.size());
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(faults, ReadingBuffersNeverHideShortFiles) {
    // Records straddling the read buffer's edge and data larger than the buffer.
    std::vector<std::uint32_t> const sizes = {65000, 1000, 200000, 3, 0, 70000};
    {
        // The inner scope ends the writer before the file is resized and read.
        file f;
        f.create("X:big.vek", magic, 1);
        for (auto size : sizes) {
            ASSERT_EQ(f.writechunk(filled(size)), 0);
        }
    }
    // One byte less makes the last chunk 69999 bytes long instead of 70000, while those before it
    // stay whole.
    fs::resize_file(temp.path() / "big.vek", fs::file_size(temp.path() / "big.vek") - 1);
    file f;
    f.create("X:big.vek", magic, 0);
    chunk c;
    // Stops before the last size, whose chunk must fail. 65000 + 1000 passes the 65536-byte buffer
    // edge, and 200000 is larger than the buffer itself.
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) {
        ASSERT_EQ(f.readchunk(c), 0) << i;
        ASSERT_EQ(c.size, sizes[i]);
        // An empty chunk has no first or last byte to look at.
        EXPECT_TRUE(c.size == 0 || (c.data[0] == 0x42 && c.data[c.size - 1] == 0x42));
    }
    EXPECT_EQ(f.readchunk(c), 3);
}

} // namespace
